#pragma once
/// The frame loop of a windowed (or headless) run: the window, the renderer, the sound and the
/// input, and one scene they serve.
///
///   engine::App app;                 // window, GL renderer and sound, or their null stand-ins
///   engine::Scene scene;
///   app.attach(scene);               // the UI gets the fingers, canvases the window size
///   app.setOnBackground([&] { save(); });
///   app.run();                       // until the window is closed or requestQuit()
///
/// Each frame: the system's events are read into the input, then (unless paused) the scene ticks
/// with the real time since the last frame, is drawn and presented, and the input moves on to the
/// next frame (so taps a test injects between frames land in the next one).
/// The app pauses (the scene stops ticking, the sound holds, fingers are lifted) while its window
/// has no focus or it is in the background (on a phone), and resumes without counting the time it
/// was away. When the system is low on memory, the renderer and the game let go of what they can
/// make again. SIGTERM, SIGINT and SIGHUP each ask the app to close, as the window's close button
/// does, with or without a window: the frame that sees it is the last (the app takes these
/// signals from its creation to its end).

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/render_gl/gl_renderer.h"

namespace engine {

class Scene;

/// How the app starts.
struct AppDesc {
  /// The window to open (headless: only its size is used).
  WindowDesc window;
  /// No window, no drawing and no sound, for tests and headless runs.
  bool headless = false;
  /// What to ask of the sound hardware.
  AudioDesc audio;
  /// How the GL renderer draws.
  GlRendererDesc renderer;
  /// Frames per second the loop keeps to when presenting does not wait for the display.
  int maxFrameRate = 60;
};

class App {
 public:
  explicit App(const AppDesc& desc = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  /// The window, or the null one.
  Window& window() { return *_window; }
  /// The GL renderer, or the null one.
  Renderer& renderer() { return *_renderer; }
  /// The input the events go to; also currentInput() while the app lives.
  Input& input() { return _input; }
  /// The sound device; also audioDevice() while the app lives. In a window outside a browser it
  /// is the silent one until the frame after the first one shown, when the real one opens.
  AudioDevice& audio() { return *_audio; }

  /// The scene the frames tick and draw from now on (not owned). Adds the system that hands the
  /// fingers to its UI event system; that system does nothing once the app is gone or detached.
  void attach(Scene& scene);
  /// Leaves the scene alone from now on: no more ticks, drawing or fingers for it.
  void detach();

  /// One frame with the real time since the previous one (the first gets 1/60 s). Returns false
  /// once quitting.
  bool frame();
  /// One frame of `delta` seconds, whatever the clock says (headless runs, tests).
  bool frame(float delta);
  /// Runs frames until quitting; returns the process exit code (0).
  int run();

  /// Asks the loop to stop after this frame.
  void requestQuit() { _quit = true; }
  bool quitRequested() const { return _quit; }
  /// Whether the app is paused (no focus, or in the background).
  bool paused() const;

  /// Called when the app is about to go to the background, and when the system ends it: save
  /// now, since the process may be stopped without another word. On a phone this runs on the
  /// system's thread, not the loop's.
  void setOnBackground(std::function<void()> call) { _onBackground = std::move(call); }
  /// For a platform that learns of the background other than through SDL's events (a browser
  /// page hidden or shown): acts at once as SDL_APP_WILLENTERBACKGROUND (the background handler
  /// runs, the app pauses: sound held, fingers lifted) or SDL_APP_DIDENTERFOREGROUND (resumes;
  /// the next frame counts 1/60 s, not the time away). Main thread only.
  void setInBackground(bool inBackground);
  /// Called on the loop's thread when the app pauses (true) or resumes (false).
  void setOnPause(std::function<void(bool paused)> call) { _onPause = std::move(call); }
  /// Called on the loop's thread, in the frame after the system says it is low on memory, once
  /// the renderer has let go of the texts it is not showing: let go of what can be made again.
  void setOnLowMemory(std::function<void()> call) { _onLowMemory = std::move(call); }

  /// Until `ready` first says yes, frames tick the scene without drawing or showing it (the
  /// window shows nothing yet), one after the other without waiting for the display; frame()
  /// gives each 1/60 s of game time. From then on every frame is drawn.
  /// After `atMostSeconds` of game time held, frames are drawn anyway (with a warning), so a start
  /// that never gets ready still shows what it has. A frame asked for as a screenshot is drawn.
  void holdDrawingUntil(std::function<bool()> ready, float atMostSeconds = 2.0f);

  /// Saves the next frame drawn as a PNG at `path` (before it is presented).
  void requestScreenshot(std::string path) { _screenshotPath = std::move(path); }
  /// Whether the last screenshot asked for was written.
  bool screenshotSaved() const { return _screenshotSaved; }

 private:
  struct Lifecycle;
  struct CloseSignals;
  void pumpEvents();
  void setPaused(bool unfocused, bool inBackground);
  void releaseMemory();
  void openAudioAfterFirstFrame();
  void pace(std::uint64_t frameStart);
  bool drawsThisFrame(float gameSeconds);

  AppDesc _desc;
  std::unique_ptr<Window> _window;
  std::unique_ptr<Renderer> _renderer;
  std::unique_ptr<AudioDevice> _audio;
  /// The real sound device is still to be opened, at the frame after the first one shown.
  bool _audioAwaitsFirstFrame = false;
  bool _shownFrame = false;
  Input _input;
  std::unique_ptr<Lifecycle> _lifecycle;
  std::unique_ptr<CloseSignals> _closeSignals;
  Scene* _scene = nullptr;
  // Systems added to a scene stay with it; each knows the attachment it belongs to and does
  // nothing once the app has gone or attached again.
  std::shared_ptr<std::uint64_t> _attachment = std::make_shared<std::uint64_t>(0);
  std::uint64_t _lastFrame = 0;
  bool _ranFrame = false;
  bool _quit = false;
  bool _unfocused = false;
  bool _inBackground = false;
  // Resumed since the last frame that ticked.
  bool _resumed = false;
  std::function<void()> _onBackground;
  std::function<void(bool)> _onPause;
  std::function<void()> _onLowMemory;
  std::string _screenshotPath;
  bool _screenshotSaved = false;
  std::function<bool()> _drawWhenReady;
  float _holdLeft = 0.0f;
};

}  // namespace engine
