// One empty frame of the application framework on the headless host (display
// refresh through the frame driver, event pump, the application's update that
// clears and presents, App::EVENT_UPDATE to 10 listeners) beside a bare
// clear-and-present loop on the same kind of EGL context.
#include <BenchReport.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <framework/AppController.h>
#include <framework/DisplayLink.h>
#include <framework/GameHooks.h>
#include <framework/headless/HeadlessHost.h>
#include <gr/gles2/EglHeadlessHost.h>
#include <lang/EventProcessor.h>

namespace {

struct EmptyApp : framework::App {
    explicit EmptyApp(framework::OSInterface* os) : App(os, "") {}
    void update(gr::Context* context, int, float) override {
        context->clear(0xFF000000u, true, false, false);
        context->present();
    }
};

void frameOurs(benchmark::State& state) {
    char folder[] = "/tmp/plumora-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("XDG_CACHE_HOME", folder, 1);
    framework::HeadlessHost host;
    std::unique_ptr<framework::AppController> delegate(new framework::AppController(host, std::string(folder) + "/"));
    delegate->didFinishLaunchingWithOptions(framework::LaunchOptions());
    delegate->applicationDidBecomeActive();
    long calls = 0;
    std::vector<lang::Ptr<lang::event::Link>> links;
    for (int i = 0; i < 10; ++i)
        links.push_back(lang::event::EventProcessor::getDefault().doListen(
            framework::App::EVENT_UPDATE, [&calls](float, gr::Context*) { ++calls; }));
    for (auto _ : state) {
        host.pumpEvents(*delegate);
        host.waitForRefresh();
        framework::RunLoop::main().displayRefresh();
    }
    benchmark::DoNotOptimize(calls);
    links.clear();
    delegate->applicationWillTerminate();
    delegate.reset();
    std::string cmd = std::string("rm -rf ") + folder;
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("temporary folder left behind");
}

void framePeer(benchmark::State& state) {
    gr::gles2::EglHeadlessHost host(768, 1024);
    host.bindScreen();
    glViewport(0, 0, 768, 1024);
    for (auto _ : state) {
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        gr::gles2::EglHeadlessHost::present();
    }
}

}  // namespace

// The bench program's game hooks: an empty application on the tablet profile.
namespace framework {
void configureApp(App::Configuration& config, OSInterface*) {
    config.renderer.push_back(gr::Context::PLATFORM_GLES2);
    config.bits = 32;  // RGBA8 like the peer's framebuffer
}
App* createApp(OSInterface* os, gr::Context*) { return new EmptyApp(os); }
bool handleAppSpecificLaunchingOptions(const LaunchOptions&) { return false; }
}  // namespace framework

BENCHMARK(frameOurs)->Name("empty_frame/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(framePeer)->Name("empty_frame/peer")->Unit(benchmark::kMicrosecond);

PLUMORA_BENCH_MAIN()
