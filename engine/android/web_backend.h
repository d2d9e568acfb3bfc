#pragma once
/// The Android side in a browser page: every call becomes a DOM event on `window`, and the page
/// answers through `window.veltrap.sendMessage(object, method, text)` as the Java side does.
///
///   "SendEvent"(name, params)   CustomEvent 'veltrap:event', detail {name, params} (params read
///                               as JSON when it is, else the text)
///   any other method            CustomEvent 'veltrap:advert', detail {call, args}
///
/// A host page that answers the adverts says so by setting `window.veltrap = {host: true}` before
/// the program loads. Without one, `answerer` (the desktop's stand-in, say) answers the calls as
/// on a desktop; the events go out all the same. Answers from the page go into the bridge's
/// queue (`MessageQueue::post`, with its caps) and reach the scene on the main loop.

#include <memory>

#include "engine/android/android.h"

namespace engine::android {

/// Whether the page said a host answers the adverts (`window.veltrap.host`).
bool hostPageAnswers();

/// A backend that tells the page of every call and hands the page's answers to `answers`;
/// `answerer`, when given, also takes every call and answers it.
std::unique_ptr<Backend> makeWebBackend(std::shared_ptr<MessageQueue> answers,
                                        std::unique_ptr<Backend> answerer);

}  // namespace engine::android
