import * as web from './browser.mjs'; import fs from 'node:fs';
const browser = await web.launchBrowser();
const r = (f) => fs.readFileSync(f);
console.log('1.0 vs 1.1', await web.compareImages(browser, r('/tmp/wp-n-1.0.png'), r('/tmp/wp-n-1.1.png')));
console.log('1.0 vs 1.3', await web.compareImages(browser, r('/tmp/wp-n-1.0.png'), r('/tmp/wp-n-1.3.png')));
console.log('1.0 vs t0', await web.compareImages(browser, r('/tmp/wp-n-1.0.png'), r('/work/wt/shots/web-page/native-es3-t0.png')));
await browser.close();
