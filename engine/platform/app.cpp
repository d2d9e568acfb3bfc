#include "engine/platform/app.h"

#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iterator>

#include "engine/input/ui_feed.h"
#include "engine/log/log.h"
#include "engine/platform/sdl_events.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

namespace engine {
namespace {

#ifdef __EMSCRIPTEN__
// A page loses the focus to its own address bar, or to the keyboard on a phone, while the game
// stays in view; only a hidden page is away. The browser paces a page's frames (one a display
// refresh) and its main thread must never sleep.
constexpr bool kFocusPauses = false;
constexpr bool kLoopSleeps = false;
#else
constexpr bool kFocusPauses = true;
constexpr bool kLoopSleeps = true;
#endif

// The signals that ask a program to end in order: a kill's default, Ctrl-C, and a closed
// terminal or a logout.
constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The last of them to arrive. A handler may only note it; the frame loop closes as the window's
// close button does, so the game ends with its closing save.
volatile std::sig_atomic_t closeSignal = 0;

extern "C" void noteCloseSignal(int signal) {
  closeSignal = signal;
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    default:
      return "SIGHUP";
  }
}

}  // namespace

struct App::CloseSignals {
  struct sigaction before[std::size(kCloseSignals)] = {};

  CloseSignals() {
    // SDL would turn two of them into its quit event, in a window only; the game takes all three
    // itself, in both modes.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    closeSignal = 0;
    struct sigaction noting = {};
    noting.sa_handler = noteCloseSignal;
    sigemptyset(&noting.sa_mask);
    noting.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kCloseSignals); ++i)
      sigaction(kCloseSignals[i], &noting, &before[i]);
  }
  ~CloseSignals() {
    for (std::size_t i = 0; i < std::size(kCloseSignals); ++i)
      sigaction(kCloseSignals[i], &before[i], nullptr);
  }
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;
};

// What the system's event filter shares with the loop. On Android the filter runs on the Java
// thread, which is the only one sure to run before the app is frozen; it does no more there than
// the save and setting flags, which the loop acts on.
struct App::Lifecycle {
  std::atomic<bool> background{false};
  std::atomic<bool> lowMemory{false};
  std::function<void()>* onBackground = nullptr;

  static int SDLCALL filter(void* self, SDL_Event* event) {
    auto* l = static_cast<Lifecycle*>(self);
    switch (event->type) {
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_TERMINATING:
        l->background = true;
        if (*l->onBackground) (*l->onBackground)();
        return event->type == SDL_APP_TERMINATING ? 1 : 0;
      case SDL_APP_DIDENTERFOREGROUND:
        l->background = false;
        return 0;
      case SDL_APP_LOWMEMORY:
        l->lowMemory = true;
        return 0;
      case SDL_APP_DIDENTERBACKGROUND:
      case SDL_APP_WILLENTERFOREGROUND:
        return 0;
      default:
        return 1;
    }
  }
};

App::App(const AppDesc& desc)
    : _desc(desc),
      _lifecycle(std::make_unique<Lifecycle>()),
      _closeSignals(std::make_unique<CloseSignals>()) {
  _lifecycle->onBackground = &_onBackground;
  if (desc.headless) {
    log::info("app: headless: no window, nothing drawn, silent sound");
    _window = createNullWindow(desc.window);
    _audio = makeSilentAudioDevice();
  } else {
    _window = createWindow(desc.window);
    if (_window->isSystemWindow()) SDL_SetEventFilter(&Lifecycle::filter, _lifecycle.get());
#ifdef __EMSCRIPTEN__
    // A page's sound is unlocked by the player's first touch; its device stands from the start.
    _audio = openAudioDevice(desc.audio);
#else
    // No sound is heard before the first frame is seen, so opening the device waits until one
    // is: the time it takes is not the player's wait for the first picture.
    _audio = makeSilentAudioDevice();
    _audioAwaitsFirstFrame = true;
#endif
  }
  if (_window->api() != GraphicsApi::None)
    _renderer = createGlRenderer(desc.renderer);
  else
    _renderer = std::make_unique<NullRenderer>();
  setAudioDevice(_audio.get());
  setCurrentInput(&_input);
  _lastFrame = SDL_GetPerformanceCounter();
}

App::~App() {
  if (_window->isSystemWindow()) SDL_SetEventFilter(nullptr, nullptr);
  setCurrentInput(nullptr);
  setAudioDevice(nullptr);
  // The renderer's GL objects go while the window's context still stands.
  _renderer.reset();
  _audio.reset();
  _window.reset();
}

void App::attach(Scene& scene) {
  _scene = &scene;
  const std::uint64_t id = ++*_attachment;
  std::weak_ptr<std::uint64_t> current = _attachment;
  Input* input = &_input;
  scene.addSystem(Phase::Input, [current, id, input, &scene](float) {
    const auto live = current.lock();
    if (!live || *live != id) return;
    if (ui::EventSystem* events = ui::EventSystem::find(scene)) feedPointers(*input, *events);
  });
}

void App::detach() {
  _scene = nullptr;
  ++*_attachment;
}

bool App::paused() const {
  return _unfocused || _inBackground;
}

void App::setPaused(bool unfocused, bool inBackground) {
  const bool was = paused();
  if (inBackground != _inBackground)
    log::info("app: {}", inBackground ? "in the background" : "back in the foreground");
  _unfocused = unfocused;
  _inBackground = inBackground;
  if (paused() == was) return;
  if (!paused()) _resumed = true;
  _audio->setPaused(paused());
  if (paused()) {
    _input.releaseAll();
    // The event system never sees those fingers lift: it lets go of them too, without clicks.
    if (_scene)
      if (ui::EventSystem* events = ui::EventSystem::find(*_scene)) events->cancelAll();
  }
  if (_onPause) _onPause(paused());
  log::info("app: {}", paused() ? "paused, and its sound" : "resumed");
}

void App::setInBackground(bool inBackground) {
  _lifecycle->background = inBackground;
  if (inBackground && _onBackground) _onBackground();
  setPaused(_unfocused, inBackground);
}

void App::releaseMemory() {
  const std::size_t texts = releaseUnusedTexts(*_renderer);
  log::warn("app: the system is low on memory; letting go of {} texts not on screen{}", texts,
            _onLowMemory ? " and of the resources nothing holds" : "");
  if (_onLowMemory) _onLowMemory();
}

void App::pumpEvents() {
  if (!_window->isSystemWindow()) return;
  const glm::ivec2 points = _window->size();
  const glm::ivec2 pixels = _window->drawableSize();
  const platform::PointerSpace space{glm::vec2(points), glm::vec2(pixels)};
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (platform::feedInput(event, space, _input)) continue;
    switch (event.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        _quit = true;
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED:
            if (kFocusPauses) setPaused(true, _inBackground);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED:
            if (kFocusPauses) setPaused(false, _inBackground);
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  setPaused(_unfocused, _lifecycle->background);
  if (_lifecycle->lowMemory.exchange(false)) releaseMemory();
}

void App::pace(std::uint64_t frameStart) {
  // A present with vsync has waited for the display already.
  if (_window->vsync() || _desc.maxFrameRate <= 0 || !_window->isSystemWindow() || !kLoopSleeps)
    return;
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  const double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / frequency;
  const double left = 1.0 / _desc.maxFrameRate - spent;
  if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000.0));
}

bool App::frame() {
  // The first frame gets a frame's worth of time, not the time it took to build the scene; so do
  // the frames held before the first one shown, which no one sees and which wait for nothing.
  if (!_ranFrame || _drawWhenReady) return frame(1.0f / 60.0f);
  const std::uint64_t now = SDL_GetPerformanceCounter();
  const double seconds =
      static_cast<double>(now - _lastFrame) / static_cast<double>(SDL_GetPerformanceFrequency());
  return frame(static_cast<float>(seconds));
}

void App::openAudioAfterFirstFrame() {
  _audioAwaitsFirstFrame = false;
  std::unique_ptr<AudioDevice> device = openAudioDevice(_desc.audio);
  device->setMuted(_audio->muted());
  device->setPaused(paused());
  prepareAudioClips(*device);
  setAudioDevice(device.get());
  _audio = std::move(device);
}

bool App::frame(float delta) {
  if (_audioAwaitsFirstFrame && _shownFrame) openAudioAfterFirstFrame();
  const std::uint64_t start = SDL_GetPerformanceCounter();
  // Resumed since the last frame counts as paused at its end: setInBackground can resume between
  // frames.
  const bool wasPaused = paused() || _resumed;
  pumpEvents();
  if (const int signal = closeSignal; signal != 0 && !_quit) {
    log::info("app: {} asks the game to close", signalName(signal));
    _quit = true;
  }
  if (paused()) {
    // Nothing to draw: sleep a little instead of spinning until the system brings the app back.
    if (_window->isSystemWindow() && kLoopSleeps) SDL_Delay(30);
    _lastFrame = SDL_GetPerformanceCounter();
    _input.beginFrame();
    return !_quit;
  }
  _resumed = false;
  // The time away is not game time.
  if (wasPaused) delta = std::min(delta, 1.0f / 60.0f);

  const glm::ivec2 pixels = _window->drawableSize();
  bool drawn = true;
  if (_scene) {
    // Every frame, not only on a resize: a canvas made during play (a screen, an overlay) must
    // learn the window's size too.
    ui::setScreenSize(*_scene, static_cast<float>(pixels.x), static_cast<float>(pixels.y));
    _scene->tick(delta);
    _audio->advance(delta);
    // Counted in game time, which cuts a long frame short: a slow first compile must not use
    // the whole hold up at once.
    drawn = drawsThisFrame(_scene->clock().deltaTime);
    if (drawn) {
      _window->fitBuffers();
      _renderer->render(*_scene, pixels.x, pixels.y);
    }
  }
  if (!_screenshotPath.empty()) {
    _screenshotSaved = saveScreenshot(*_renderer, pixels.x, pixels.y, _screenshotPath);
    if (_screenshotSaved) log::info("app: saved the frame as '{}'", _screenshotPath);
    _screenshotPath.clear();
  }
  if (drawn) {
    _window->present();
    _shownFrame = true;
  }
  // What arrives from here on (events, or a test's taps) belongs to the next frame.
  _input.beginFrame();
  // A held frame shows nothing, so it has no display to keep time with: the next one follows
  // at once.
  if (drawn) pace(start);
  _lastFrame = start;
  _ranFrame = true;
  return !_quit;
}

void App::holdDrawingUntil(std::function<bool()> ready, float atMostSeconds) {
  _drawWhenReady = std::move(ready);
  _holdLeft = atMostSeconds;
}

bool App::drawsThisFrame(float gameSeconds) {
  if (!_drawWhenReady || !_screenshotPath.empty()) return true;
  if (_drawWhenReady()) {
    _drawWhenReady = nullptr;
    return true;
  }
  _holdLeft -= gameSeconds;
  if (_holdLeft > 0.0f) return false;
  log::warn("app: the scene is still not ready to be drawn; drawing it as it is");
  _drawWhenReady = nullptr;
  return true;
}

int App::run() {
  while (frame()) {
  }
  return 0;
}

}  // namespace engine
