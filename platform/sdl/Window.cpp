// The window's main loop, event translation and screenshots.
#include "platform/sdl/Window.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Realtime.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/sdl/AssetCatalogue.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/ScreenshotPng.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/SdlSound.h"
#include "platform/sdl/TextRenderer.h"
#include "platform/sdl/WindowServices.h"

namespace ludo::sdl {

namespace {

// The name of the GL driver behind an OpenGL renderer when that driver rasterises on the
// processor (Mesa's llvmpipe, softpipe, swrast); empty otherwise.
std::string rasterisingGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string(info.name).rfind("opengl", 0) != 0) return {};
    // The renderer's context is current once it has been made.
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return {};
    const std::string driver(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast"})
        if (driver.find(soft) != std::string::npos) return driver;
    return {};
}

}  // namespace

struct Window::Parts {
    Parts(Device& d, WindowOptions o) : device(d), options(std::move(o)), video(SDL_INIT_VIDEO | SDL_INIT_EVENTS) {}

    Device& device;
    WindowOptions options;
    SdlSubsystems video;
    TtfLibrary ttf;
    ImageLibrary images;
    WindowPtr window;
    RendererPtr renderer;
    std::unique_ptr<TextRenderer> text;
    std::unique_ptr<AssetCatalogue> pictures;
    std::unique_ptr<SceneRenderer> scene;
    std::unique_ptr<InputRouter> input;
    std::string error;
    std::filesystem::path screenshotFolder;
    bool quit = false;
    bool paused = false;
    bool exposed = true;      // the window's contents must be drawn again (shown, resized, ...)
    // An accelerated renderer keeps nothing of the last frame after presenting it, so frames are
    // drawn into this texture, which does, and copied out whole; the software renderer draws
    // into the window's own surface, which keeps its pixels.
    TexturePtr canvas;
    int canvasW = 0, canvasH = 0;
    bool software = false;
    bool noCanvas = false;    // the renderer could not make one: every frame is drawn whole
    enum class Drawn { Nothing, Waiting, Drew };
    Drawn drawn = Drawn::Drew;
    float sinceDraw = 0;      // game seconds since the last drawing
    std::uint64_t framesDrawn = 0;
    Uint64 lastStep = 0;
    std::function<void(bool)> pauseListener;
    std::vector<std::function<void()>> uninstall;
    SdlSound* sound = nullptr;  // owned by the device while installed

    template <class I, class S>
    void install(std::unique_ptr<S> service) {
        S* mine = service.get();
        device.setService<I>(std::unique_ptr<I>(std::move(service)));
        uninstall.push_back([this, mine] {
            // Leave a service someone installed over ours in place.
            if (device.service<I>() == static_cast<I*>(mine)) device.setService<I>(nullptr);
        });
    }

    void outputSize(int& w, int& h) const {
        if (SDL_GetRendererOutputSize(renderer.get(), &w, &h) != 0) SDL_GetWindowSize(window.get(), &w, &h);
    }

    void prepareInput() {
        scene->setEditing(input->editing());
        scene->setPressed(input->pressed());
        scene->setFocusRing(input->focusRing(device.engine()));
    }

    // Points drawing at what keeps the frame: the canvas (made or remade at the output's size;
    // false when it was, so it holds nothing yet) or the window itself.
    bool drawToCanvas(int w, int h) {
        if (software) return true;
        if (noCanvas) return false;
        bool kept = true;
        if (!canvas || canvasW != w || canvasH != h) {
            canvas.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
            canvasW = w, canvasH = h, kept = false;
            if (canvas) {
                SDL_SetTextureBlendMode(canvas.get(), SDL_BLENDMODE_NONE);
            } else {
                noCanvas = true;
                log(std::string("Window: no canvas texture (") + SDL_GetError() + "), drawing whole frames");
            }
        }
        if (canvas) SDL_SetRenderTarget(renderer.get(), canvas.get());
        return kept && canvas;
    }

    void present() {
        if (canvas && !software) {
            SDL_SetRenderTarget(renderer.get(), nullptr);
            SDL_RenderCopy(renderer.get(), canvas.get(), nullptr, nullptr);
        }
        SDL_RenderPresent(renderer.get());
        exposed = false;
        sinceDraw = 0;
        ++framesDrawn;
    }

    // Draws what changed since the frame shown, only where it changed. With `mayWait`, a slow
    // drift waits until driftInterval has passed since the last drawing.
    Drawn drawChanges(bool mayWait) {
        int w = 0, h = 0;
        outputSize(w, h);
        prepareInput();
        const FrameChange& change = scene->prepare(device.engine(), w, h);
        if (!change.visible && !exposed) return Drawn::Nothing;
        if (mayWait && !exposed && !change.sudden && sinceDraw < options.driftInterval) return Drawn::Waiting;
        const bool kept = drawToCanvas(w, h);
        if (exposed || !kept) scene->submit();
        else scene->submitChanges();
        present();
        return Drawn::Drew;
    }

    void drawWhole() {
        int w = 0, h = 0;
        outputSize(w, h);
        prepareInput();
        drawToCanvas(w, h);
        scene->draw(device.engine(), w, h);
    }
};

Window::Window(Device& device, WindowOptions options) : p_(std::make_unique<Parts>(device, std::move(options))) {
    auto& p = *p_;
    p.screenshotFolder = p.options.screenshotFolder.empty() ? PreferenceStore::defaultDirectory() : p.options.screenshotFolder;
    if (!p.video.ok()) {
        p.error = "no video: " + p.video.error();
        log("Window: " + p.error);
        return;
    }
    p.window.reset(SDL_CreateWindow(p.options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    p.options.width, p.options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!p.window) {
        p.error = std::string("cannot open a window: ") + SDL_GetError();
        log("Window: " + p.error);
        return;
    }
    if (!p.options.software) {
        Uint32 flags = SDL_RENDERER_ACCELERATED | (p.options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        p.renderer.reset(SDL_CreateRenderer(p.window.get(), -1, flags));
        if (!p.renderer) {
            log(std::string("Window: no accelerated renderer (") + SDL_GetError() + "), drawing in software");
        } else if (const std::string gl = rasterisingGl(p.renderer.get()); !gl.empty()) {
            // A GL driver that rasterises on the processor (as under a virtual display) spends
            // several times what SDL's own software renderer does on the same frames.
            log("Window: the GL driver draws in software (" + gl + "), so SDL's software renderer draws instead");
            p.renderer.reset();
        }
    }
    if (!p.renderer) {
        p.options.vsync = false;
        // Software drawing straight into the window's own buffer: otherwise SDL would present
        // it through a GL texture, which loads the GL driver this path is meant to avoid.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        p.renderer.reset(SDL_CreateRenderer(p.window.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (SDL_RendererInfo info{}; p.renderer && SDL_GetRendererInfo(p.renderer.get(), &info) == 0)
        p.software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (!p.renderer) {
        p.error = std::string("cannot draw into the window: ") + SDL_GetError();
        log("Window: " + p.error);
        p.window.reset();
        return;
    }
    p.text = std::make_unique<TextRenderer>(p.renderer.get());
    p.pictures = std::make_unique<AssetCatalogue>(p.renderer.get(), *p.text, p.options.pictureFolder);
    p.pictures->setRuntimePictures(&device.engine().pictures());
    p.scene = std::make_unique<SceneRenderer>(p.renderer.get(), *p.pictures, *p.text);
    p.scene->setBackground(p.options.background);
    p.input = std::make_unique<InputRouter>(p.scene->contentSize());
    p.input->setTextInputListener([](bool on) {
        if (on)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    });
    SDL_StopTextInput();  // SDL starts with text input on; only a focused field wants it
    p.input->setQuitListener([this] { requestQuit(); });
    p.input->setPauseListener([this](bool paused) {
        auto& pp = *p_;
        if (auto* rt = pp.device.service<IRealtime>()) rt->setApplicationPaused(paused);
        if (pp.pauseListener) pp.pauseListener(paused);
    });

    if (p.options.installServices) {
        auto sound = std::make_unique<SdlSound>(p.options.sound);
        p.sound = sound.get();
        p.install<ISoundOutput>(std::move(sound));
        p.install<IClipboard>(std::make_unique<SdlClipboard>());
        p.install<IScreenCapture>(std::make_unique<WindowCapture>(*this));
        p.install<IAddressOpener>(std::make_unique<BrowserOpener>(p.options.launchBrowser));
        p.install<IApplication>(std::make_unique<WindowApplication>(*this));
        p.install<IReachability>(std::make_unique<SettingReachability>(p.options.reachability));
        p.install<IVibration>(std::make_unique<LoggedVibration>());
        p.install<IShareSheet>(std::make_unique<ClipboardShare>());
        p.install<INotifications>(std::make_unique<NoNotifications>());
    }
}

Window::~Window() {
    for (auto it = p_->uninstall.rbegin(); it != p_->uninstall.rend(); ++it) (*it)();
}

bool Window::ok() const { return p_->renderer != nullptr; }
const std::string& Window::error() const { return p_->error; }
void Window::requestQuit() { p_->quit = true; }
bool Window::quitRequested() const { return p_->quit; }
std::uint64_t Window::framesDrawn() const { return p_->framesDrawn; }
InputRouter& Window::input() { return *p_->input; }
const std::vector<DrawnText>& Window::drawnTexts() const {
    static const std::vector<DrawnText> none;
    return p_->scene ? p_->scene->drawnTexts() : none;
}
const std::filesystem::path& Window::screenshotFolder() const { return p_->screenshotFolder; }
void Window::setBackListener(std::function<bool()> fn) {
    if (p_->input) p_->input->setBackListener(std::move(fn));
}
void Window::setPauseListener(std::function<void(bool)> fn) { p_->pauseListener = std::move(fn); }

Vec2 Window::toLogical(float x, float y) const {
    auto& p = *p_;
    if (!ok()) return {x, y};
    int ow = 0, oh = 0, ww = 0, wh = 0;
    p.outputSize(ow, oh);
    SDL_GetWindowSize(p.window.get(), &ww, &wh);
    // Mouse positions are in window points; on a high-density screen pixels are finer.
    const float sx = ww > 0 ? static_cast<float>(ow) / ww : 1, sy = wh > 0 ? static_cast<float>(oh) / wh : 1;
    return letterbox(ow, oh).inverse().apply({x * sx, y * sy});
}

Vec2 Window::toWindow(Vec2 logical) const {
    auto& p = *p_;
    if (!ok()) return logical;
    int ow = 0, oh = 0, ww = 0, wh = 0;
    p.outputSize(ow, oh);
    SDL_GetWindowSize(p.window.get(), &ww, &wh);
    const Vec2 px = letterbox(ow, oh).apply(logical);
    return {ow > 0 ? px.x * ww / ow : px.x, oh > 0 ? px.y * wh / oh : px.y};
}

std::optional<Vec2> Window::centreOf(const GameObject& object) const {
    if (!ok()) return std::nullopt;
    return sdl::centreOf(p_->device.engine().roots(), object, p_->scene->contentSize());
}

bool Window::handle(const InputEvent& event) {
    if (!ok()) return false;
    Device::Scope scope(p_->device);
    return p_->input->handle(p_->device.engine(), event);
}

bool Window::handle(const SDL_Event& e) {
    InputEvent in;
    switch (e.type) {
        case SDL_QUIT:
            in.kind = InputEvent::Kind::Quit;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            in.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp;
            in.position = toLogical(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            break;
        case SDL_TEXTINPUT:
            in.kind = InputEvent::Kind::Text;
            in.text = e.text.text;
            break;
        case SDL_KEYDOWN:
            in.kind = InputEvent::Kind::Key;
            switch (e.key.keysym.sym) {
                case SDLK_RETURN:
                case SDLK_KP_ENTER: in.key = Key::Return; break;
                case SDLK_BACKSPACE: in.key = Key::Backspace; break;
                case SDLK_ESCAPE:
                case SDLK_AC_BACK: in.key = Key::Escape; break;
                case SDLK_SPACE: in.key = Key::Space; break;
                case SDLK_TAB:
                    in.key = Key::Tab;
                    in.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
                    break;
                case SDLK_UP: in.key = Key::Up; break;
                case SDLK_DOWN: in.key = Key::Down; break;
                case SDLK_LEFT: in.key = Key::Left; break;
                case SDLK_RIGHT: in.key = Key::Right; break;
                case SDLK_1: case SDLK_2: case SDLK_3: case SDLK_4: case SDLK_5:
                case SDLK_6: case SDLK_7: case SDLK_8: case SDLK_9:
                    in.key = Key::Number;
                    in.number = static_cast<int>(e.key.keysym.sym - SDLK_0);
                    break;
                case SDLK_KP_1: case SDLK_KP_2: case SDLK_KP_3: case SDLK_KP_4: case SDLK_KP_5:
                case SDLK_KP_6: case SDLK_KP_7: case SDLK_KP_8: case SDLK_KP_9:
                    in.key = Key::Number;
                    in.number = static_cast<int>(e.key.keysym.sym - SDLK_KP_1) + 1;
                    break;
                case SDLK_v:
                    // Paste into the field being edited.
                    if ((e.key.keysym.mod & KMOD_CTRL) && p_->input && p_->input->editing()) {
                        in.kind = InputEvent::Kind::Text;
                        in.text = SdlClipboard().text();
                        break;
                    }
                    return false;
                default: return false;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            in.kind = InputEvent::Kind::Pause;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            in.kind = InputEvent::Kind::Resume;
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The canvas lost its pixels.
            p_->exposed = true;
            return false;
        case SDL_WINDOWEVENT:
            // Any of these (exposed, resized, restored, ...) may have spoilt what is shown.
            p_->exposed = true;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: in.kind = InputEvent::Kind::Pause; break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: in.kind = InputEvent::Kind::Resume; break;
                case SDL_WINDOWEVENT_FOCUS_LOST: in.kind = InputEvent::Kind::PointerCancel; break;
                default: return false;
            }
            break;
        default:
            return false;
    }
    // Pause and resume only on a change: a window is shown and restored more than once.
    if (in.kind == InputEvent::Kind::Pause || in.kind == InputEvent::Kind::Resume) {
        const bool pausing = in.kind == InputEvent::Kind::Pause;
        if (pausing == p_->paused) return false;
        p_->paused = pausing;
    }
    return handle(in);
}

void Window::draw() {
    auto& p = *p_;
    if (!ok()) return;
    p.drawWhole();
    p.present();
}

bool Window::drawIfChanged() {
    if (!ok()) return false;
    return p_->drawChanges(false) == Parts::Drawn::Drew;
}

bool Window::step() {
    auto& p = *p_;
    const Uint64 now = SDL_GetPerformanceCounter();
    float dt = p.lastStep ? static_cast<float>(now - p.lastStep) / static_cast<float>(SDL_GetPerformanceFrequency()) : 1.0f / 60;
    p.lastStep = now;
    const bool going = step(std::clamp(dt, 0.0f, p.options.longestFrame));
    if (going && p.paused) {
        // Minimised: nothing is shown and vertical sync may no longer pace us; keep the game
        // (and its connection) ticking without spinning.
        SDL_Delay(30);
    } else if (going && p.drawn == Parts::Drawn::Nothing) {
        // Nothing moved: sleep until input arrives or the wait is over.
        SDL_WaitEventTimeout(nullptr, p.options.idleWaitMs);
    } else if (going && p.drawn == Parts::Drawn::Waiting) {
        // Only a drift, to be drawn once its interval is over (sooner on input).
        const float left = std::max(0.0f, p.options.driftInterval - p.sinceDraw);
        SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(std::lround(left * 1000))));
    } else if (going && !p.options.vsync) {
        // No vertical sync to pace us: aim at about 60 frames a second.
        const Uint64 spent = (SDL_GetPerformanceCounter() - now) * 1000 / SDL_GetPerformanceFrequency();
        if (spent < 16) SDL_Delay(static_cast<Uint32>(16 - spent));
    }
    return going;
}

bool Window::step(float seconds) {
    auto& p = *p_;
    if (!ok() || p.quit) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    if (p.quit) return false;
    p.device.frame(seconds);
    if (p.sound && p.device.service<ISoundOutput>() == p.sound) p.sound->setMasterVolume(p.device.engine().masterVolume());
    if (p.quit) return false;
    p.sinceDraw += seconds;
    p.drawn = p.drawChanges(true);
    return !p.quit;
}

void Window::run() {
    while (step()) {
    }
}

std::optional<Screenshot> Window::capture() {
    auto& p = *p_;
    if (!ok()) return std::nullopt;
    int w = 0, h = 0;
    p.outputSize(w, h);
    p.drawWhole();
    Screenshot shot;
    shot.width = w;
    shot.height = h;
    shot.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    const bool read = SDL_RenderReadPixels(p.renderer.get(), nullptr, SDL_PIXELFORMAT_RGBA32, shot.rgba.data(), w * 4) == 0;
    p.present();
    if (!read) {
        log(std::string("Window: cannot read the screen back: ") + SDL_GetError());
        return std::nullopt;
    }
    return shot;
}

bool Window::saveScreenshot(const std::filesystem::path& file) {
    auto shot = capture();
    return shot && savePng(*shot, file);
}

std::optional<std::vector<std::uint8_t>> Window::screenshotPng() {
    auto shot = capture();
    if (!shot) return std::nullopt;
    return encodePng(*shot);
}

}  // namespace ludo::sdl
