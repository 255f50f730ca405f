// The SDL2 back end: one window with a renderer and a streaming texture of the mode's
// size, SDL's events translated for the layer, the keyboard by key position, joypads
// through SDL's joystick API, and an audio callback over the layer's mixer.
#include "platform/sdl/SdlBackend.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Audio.h"
#include "platform/Keyboard.h"
#include "platform/Letterbox.h"
#include "platform/PosixServices.h"

namespace platform::sdl {
namespace {

constexpr u32 NoTimeout = 0xFFFFFFFFu;
constexpr u32 MaxWaitSliceMs = 50;  // a waiting copy still answers a second start this often
constexpr u32 MaxJoypads = 4;

struct SdlState {
  u32 windowed;
  u32 linearScaling;
  f64 counterToMs;
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* texture;
  u32 modeWidth;
  u32 modeHeight;
  SDL_AudioDeviceID audio;
  u32 audioSubsystem;
  SDL_Joystick* joysticks[MaxJoypads];
  u32 joystickCount;
  i32 lockFd;
  i32 listenFd;
  char runtimeFolder[512];
  char listenClass[128];
};

SdlState S = [] {
  SdlState s{};
  s.lockFd = s.listenFd = -1;
  return s;
}();

u32 EnvironmentIs(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strcmp(v, value) == 0 ? 1u : 0u;
}

// The video drivers that show nothing on any screen.
u32 IsInvisibleVideoDriver(const char* driver) {
  return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) ? 1u : 0u;
}

u32 VideoDriverChosen() {
  const char* v = std::getenv("SDL_VIDEODRIVER");
  return v != nullptr && v[0] != '\0' ? 1u : 0u;
}

void ReportWindowSize() {
  if (S.window == nullptr) return;
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(S.window, &w, &h);
  BackendWindowSize(static_cast<u32>(w), static_cast<u32>(h));
}

const char* RuntimeFolder() {
  if (S.runtimeFolder[0] == '\0') posix::GetRuntimeDirectory(S.runtimeFolder, sizeof S.runtimeFolder);
  return S.runtimeFolder[0] ? S.runtimeFolder : nullptr;
}

void CloseJoysticks() {
  for (SDL_Joystick*& j : S.joysticks) {
    if (j != nullptr) SDL_JoystickClose(j);
    j = nullptr;
  }
  S.joystickCount = 0;
}

i32 Start() {
  // The instance lock and the runtime folder may be taken before the platform starts.
  const i32 lockFd = S.lockFd;
  SdlState fresh{};
  std::memcpy(fresh.runtimeFolder, S.runtimeFolder, sizeof fresh.runtimeFolder);
  S = fresh;
  S.lockFd = lockFd;
  S.listenFd = -1;
  S.windowed = EnvironmentIs("OV2_WINDOWED", "1");
  S.linearScaling = EnvironmentIs("OV2_SCALE", "linear");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
  // Termination signals are the layer's own: they end the game, unlike the close button.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    char reason[200];
    std::snprintf(reason, sizeof reason, "the display could not be opened (%s)", SDL_GetError());
    BackendStartFailed(reason);
    return 0;
  }
  if (IsInvisibleVideoDriver(SDL_GetCurrentVideoDriver()) && !VideoDriverChosen()) {
    // Without a display SDL falls back to drivers that show nothing: the game would run
    // unseen and keep every later start out.
    SDL_Quit();
    BackendStartFailed("no display to show the game on (DISPLAY and WAYLAND_DISPLAY are not set; "
                       "SDL_VIDEODRIVER chooses a video driver on purpose)");
    return 0;
  }
  SDL_InitSubSystem(SDL_INIT_JOYSTICK);  // no joypads when it fails
  S.counterToMs = 1000.0 / static_cast<f64>(SDL_GetPerformanceFrequency());
  return 1;
}

void Stop() {
  CloseJoysticks();
  SDL_Quit();
}

f64 ClockMs() { return static_cast<f64>(SDL_GetPerformanceCounter()) * S.counterToMs; }

i32 OpenWindow(const char* title, u32 width, u32 height) {
  if (S.windowed) {
    S.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(width),
                                static_cast<int>(height), SDL_WINDOW_SHOWN);
  } else {
    // Full screen on the desktop: a borderless window over the whole display, then the
    // window manager's full-screen state. Without a window manager the second step does
    // nothing, and the window covers the screen all the same.
    SDL_Rect bounds{0, 0, static_cast<int>(width), static_cast<int>(height)};
    SDL_GetDisplayBounds(0, &bounds);
    S.window = SDL_CreateWindow(title, bounds.x, bounds.y, bounds.w, bounds.h, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    if (S.window != nullptr) SDL_SetWindowFullscreen(S.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  if (S.window == nullptr) return 0;
  S.renderer = SDL_CreateRenderer(S.window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (S.renderer == nullptr) S.renderer = SDL_CreateRenderer(S.window, -1, SDL_RENDERER_SOFTWARE);
  if (S.renderer == nullptr) {
    SDL_DestroyWindow(S.window);
    S.window = nullptr;
    return 0;
  }
  S.modeWidth = width;
  S.modeHeight = height;
  SDL_SetRenderDrawColor(S.renderer, 0, 0, 0, 255);
  SDL_RenderClear(S.renderer);
  SDL_RenderPresent(S.renderer);
  // A new game window comes up in front with the keyboard, also without a window manager.
  SDL_RaiseWindow(S.window);
  SDL_SetWindowInputFocus(S.window);
  ReportWindowSize();
  return 1;
}

void CloseWindow() {
  if (S.texture) SDL_DestroyTexture(S.texture);
  if (S.renderer) SDL_DestroyRenderer(S.renderer);
  if (S.window) SDL_DestroyWindow(S.window);
  S.texture = nullptr;
  S.renderer = nullptr;
  S.window = nullptr;
}

void BringForward() {
  if (S.window == nullptr) return;
  if (SDL_GetWindowFlags(S.window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(S.window);
  SDL_RaiseWindow(S.window);
  SDL_SetWindowInputFocus(S.window);
}

void HandleWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: BackendFocusChanged(1); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: BackendFocusChanged(0); break;
    case SDL_WINDOWEVENT_CLOSE: BackendCloseRequested(); break;
    case SDL_WINDOWEVENT_EXPOSED: BackendExposed(); break;
    case SDL_WINDOWEVENT_MOVED: BackendWindowMoved(e.data1, e.data2); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      BackendWindowResized(static_cast<u32>(e.data1), static_cast<u32>(e.data2), 0);
      BackendRepresent();
      break;
    case SDL_WINDOWEVENT_MINIMIZED: BackendWindowResized(0, 0, 1); break;
    case SDL_WINDOWEVENT_RESTORED: {
      int w = 0;
      int h = 0;
      SDL_GetWindowSize(S.window, &w, &h);
      BackendWindowResized(static_cast<u32>(w), static_cast<u32>(h), 0);
      BackendRepresent();
      break;
    }
    default: break;
  }
}

void PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: BackendCloseRequested(); break;
      case SDL_WINDOWEVENT: HandleWindowEvent(e.window); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const u32 scanCode = ScanCodeFromSdlScancode(e.key.keysym.scancode);
        const u32 virtualKey = VirtualKeyFromSdl(e.key.keysym.scancode, e.key.keysym.sym);
        if (scanCode || virtualKey) BackendKeyEvent(scanCode, virtualKey, e.type == SDL_KEYDOWN, e.key.repeat ? 1 : 0);
        break;
      }
      case SDL_TEXTINPUT: BackendTextInput(e.text.text); break;
      case SDL_MOUSEMOTION: BackendMouseMoved(e.motion.x, e.motion.y); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
          BackendMouseButton(e.button.button == SDL_BUTTON_LEFT ? 0 : 1, e.type == SDL_MOUSEBUTTONDOWN, e.button.x,
                             e.button.y);
        }
        break;
      default: break;
    }
  }
}

u32 WaitEvents(u32 timeoutMs) {
  const u32 slice = timeoutMs == NoTimeout || timeoutMs > MaxWaitSliceMs ? MaxWaitSliceMs : timeoutMs;
  SDL_WaitEventTimeout(nullptr, static_cast<int>(slice));
  return 1;
}

void WarpCursor(i32 x, i32 y) {
  if (S.window == nullptr) return;
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(S.window, &w, &h);
  const ScreenRect picture = ComputeLetterbox(S.modeWidth, S.modeHeight, static_cast<u32>(w), static_cast<u32>(h));
  i32 wx = 0;
  i32 wy = 0;
  ModeToWindow(picture, S.modeWidth, S.modeHeight, x, y, &wx, &wy);
  SDL_WarpMouseInWindow(S.window, wx, wy);
}

u32 CursorPosition(i32* x, i32* y) {
  if (S.window == nullptr) return 0;
  // The pointer on the desktop, so that a pointer over another window is seen there.
  int gx = 0;
  int gy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  int wx = 0;
  int wy = 0;
  SDL_GetWindowPosition(S.window, &wx, &wy);
  *x = gx - wx;
  *y = gy - wy;
  return 1;
}

// The refresh rate of the window's display; 60 when the display does not say.
u32 PacingHz() {
  constexpr u32 Fallback = 60;
  if (S.window == nullptr) return Fallback;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(S.window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return Fallback;
  return mode.refresh_rate >= 20 && mode.refresh_rate <= 1000 ? static_cast<u32>(mode.refresh_rate) : Fallback;
}

void ShowMessageBox(const char* title, const char* text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);  // fails quietly without a display
}

i32 SetMode(u32 width, u32 height) {
  if (S.renderer == nullptr) return 0;
  if (S.texture) SDL_DestroyTexture(S.texture);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, S.linearScaling ? "linear" : "nearest");
  S.texture = SDL_CreateTexture(S.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                static_cast<int>(width), static_cast<int>(height));
  if (S.texture == nullptr) return 0;
  S.modeWidth = width;
  S.modeHeight = height;
  if (S.windowed) {
    SDL_SetWindowSize(S.window, static_cast<int>(width), static_cast<int>(height));
    SDL_SetWindowPosition(S.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  ReportWindowSize();
  return 1;
}

void CloseDisplay() {
  if (S.texture) SDL_DestroyTexture(S.texture);
  S.texture = nullptr;
}

void Present(const u32* pixels, u32 width, u32 height) {
  if (S.texture == nullptr) return;
  SDL_UpdateTexture(S.texture, nullptr, pixels, static_cast<int>(width * 4));
  int ow = 0;
  int oh = 0;
  SDL_GetRendererOutputSize(S.renderer, &ow, &oh);
  const ScreenRect r = ComputeLetterbox(width, height, static_cast<u32>(ow), static_cast<u32>(oh));
  const SDL_Rect target{r.x, r.y, r.width, r.height};
  SDL_SetRenderDrawColor(S.renderer, 0, 0, 0, 255);
  SDL_RenderClear(S.renderer);
  SDL_RenderCopy(S.renderer, S.texture, nullptr, &target);
  SDL_RenderPresent(S.renderer);
}

void ReadKeys(u8* state) {
  SDL_PumpEvents();
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  std::memset(state, 0, KeyStateSize);
  u32 n = 0;
  const ScancodeMapping* table = ScancodeTable(&n);
  for (u32 i = 0; i < n; ++i) {
    if (table[i].sdlScancode < count && keys[table[i].sdlScancode]) state[table[i].scanCode] = 0x80;
  }
}

u32 CountJoypads() {
  CloseJoysticks();
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
  SDL_JoystickUpdate();
  const int available = SDL_NumJoysticks();
  for (int i = 0; i < available && S.joystickCount < MaxJoypads; ++i) {
    SDL_Joystick* j = SDL_JoystickOpen(i);
    if (j != nullptr) S.joysticks[S.joystickCount++] = j;
  }
  return S.joystickCount;
}

u32 AxisPosition(SDL_Joystick* j, int axis) {
  if (SDL_JoystickNumAxes(j) <= axis) return JoypadAxisCentre;
  return static_cast<u32>(static_cast<i32>(SDL_JoystickGetAxis(j, axis)) + 32768);
}

u32 HatPosition(SDL_Joystick* j) {
  if (SDL_JoystickNumHats(j) < 1) return JoypadPovCentred;
  switch (SDL_JoystickGetHat(j, 0)) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return JoypadPovCentred;
  }
}

i32 ReadJoypad(u32 index, JoypadPosition* out) {
  if (index >= S.joystickCount) return 0;
  SDL_Joystick* j = S.joysticks[index];
  SDL_JoystickUpdate();
  if (j == nullptr || !SDL_JoystickGetAttached(j)) return 0;
  out->x = AxisPosition(j, 0);
  out->y = AxisPosition(j, 1);
  out->buttons = 0;
  const int buttons = SDL_JoystickNumButtons(j);
  for (int b = 0; b < buttons && b < 32; ++b) {
    if (SDL_JoystickGetButton(j, b)) out->buttons |= 1u << b;
  }
  out->pov = HatPosition(j);
  return 1;
}

void AudioCallback(void*, Uint8* stream, int length) {
  MixAudio(reinterpret_cast<i16*>(stream), static_cast<u32>(length) / 4);
}

i32 OpenAudioDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  S.audioSubsystem = 1;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(MixRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = AudioCallback;
  SDL_AudioSpec have{};
  // 48000 Hz when the device offers it, else the device's own rate: the mixer resamples
  // to it, and SDL converts only the sample format and channels.
  S.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (S.audio == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    S.audioSubsystem = 0;
    return 0;
  }
  SetMixingRate(static_cast<u32>(have.freq));
  SDL_PauseAudioDevice(S.audio, 0);
  return 1;
}

void CloseAudioDevice() {
  if (S.audio) SDL_CloseAudioDevice(S.audio);
  S.audio = 0;
  if (S.audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  S.audioSubsystem = 0;
}

i32 CreateInstanceLock(const char* name) {
  if (S.lockFd >= 0) return 1;
  const char* folder = RuntimeFolder();
  if (folder == nullptr) return 1;  // nothing to lock with: let this copy run
  i32 fd = -1;
  const i32 taken = posix::TakeLockFile(folder, name, &fd);
  if (taken == 1) S.lockFd = fd;
  return taken == 0 ? 0 : 1;
}

void ReleaseInstanceLock() {
  posix::DropLockFile(S.lockFd);
  S.lockFd = -1;
}

i32 ListenForActivation(const char* className) {
  const char* folder = RuntimeFolder();
  if (folder == nullptr || S.listenFd >= 0 || !posix::IsSafeName(className)) return 0;
  i32 fd = -1;
  if (posix::OpenActivationListener(folder, className, &fd) != 1) return 0;
  S.listenFd = fd;
  std::strncpy(S.listenClass, className, sizeof S.listenClass - 1);
  return 1;
}

void StopListening() {
  if (S.listenFd < 0) return;
  posix::CloseActivationListener(S.listenFd, RuntimeFolder(), S.listenClass);
  S.listenFd = -1;
}

u32 PollActivation() { return posix::PollActivationListener(S.listenFd); }

i32 ActivateRunning(const char* className) {
  const char* folder = RuntimeFolder();
  return folder ? posix::SendActivationRequest(folder, className) : 0;
}

i32 OpenUrlWithBrowser(const char* address) {
  const char* argv[] = {"xdg-open", address, nullptr};
  return posix::SpawnDetached(argv);
}

u32 KeyName(u32 scanCode, char* out, u32 capacity) {
  if (capacity == 0) return 0;
  out[0] = '\0';
  u32 n = 0;
  const ScancodeMapping* table = ScancodeTable(&n);
  for (u32 i = 0; i < n; ++i) {
    if (table[i].scanCode != scanCode) continue;
    const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(table[i].sdlScancode)));
    if (name == nullptr || name[0] == '\0') name = SDL_GetScancodeName(static_cast<SDL_Scancode>(table[i].sdlScancode));
    if (name == nullptr) return 0;
    std::strncpy(out, name, capacity - 1);
    out[capacity - 1] = '\0';
    return static_cast<u32>(std::strlen(out));
  }
  return 0;
}

// The language of the user's locale settings, as a Windows language id.
u32 UserLanguage() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* n : names) {
    const char* v = std::getenv(n);
    if (v == nullptr || v[0] == '\0') continue;
    return std::strncmp(v, "ja", 2) == 0 ? 0x0411u : 0x0409u;
  }
  return 0;
}

const Backend Table = {
    .name = "sdl",
    .start = Start,
    .stop = Stop,
    .clockMs = ClockMs,
    .sleepMs = [](u32 ms) { SDL_Delay(ms); },
    .openWindow = OpenWindow,
    .closeWindow = CloseWindow,
    .minimizeWindow =
        [] {
          if (S.window) SDL_MinimizeWindow(S.window);
        },
    .isWindowMinimized = [] { return S.window && (SDL_GetWindowFlags(S.window) & SDL_WINDOW_MINIMIZED) ? 1u : 0u; },
    .bringWindowForward = BringForward,
    .pumpEvents = PumpEvents,
    .waitEvents = WaitEvents,
    .warpCursor = WarpCursor,
    .showCursor = [](u32 show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); },
    .cursorPosition = CursorPosition,
    .setDisplayMode = SetMode,
    .closeDisplay = CloseDisplay,
    .backBufferPitch = [](u32 width, u32 bytesPerPixel) { return (width * bytesPerPixel + 15u) & ~15u; },
    .present = Present,
    .presentPacingHz = PacingHz,
    .createKeyboard = [] { return 1; },
    .readKeys = ReadKeys,
    .countJoypads = CountJoypads,
    .readJoypad = ReadJoypad,
    .openAudio = OpenAudioDevice,
    .closeAudio = CloseAudioDevice,
    .lockAudio =
        [] {
          if (S.audio) SDL_LockAudioDevice(S.audio);
        },
    .unlockAudio =
        [] {
          if (S.audio) SDL_UnlockAudioDevice(S.audio);
        },
    .recordSoundCall = nullptr,
    .createInstanceLock = CreateInstanceLock,
    .releaseInstanceLock = ReleaseInstanceLock,
    .listenForActivation = ListenForActivation,
    .stopListening = StopListening,
    .pollActivation = PollActivation,
    .activateRunningInstance = ActivateRunning,
    .openUrl = OpenUrlWithBrowser,
    .execProgram = posix::ReplaceProcess,
    .keyName = KeyName,
    .userLanguage = UserLanguage,
    .showMessageBox = ShowMessageBox,
};

}  // namespace

const Backend* SdlBackend() { return &Table; }

}  // namespace platform::sdl
