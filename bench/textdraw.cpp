// Text label speed: a repaint of 100 unchanged labels through glDraw (the
// view's tick labels and titles), and the rendering of one label into a
// bitmap (RasterText). Needs a display: run under xvfb-run with
// LIBGL_ALWAYS_SOFTWARE=1. With the FTGL reference, FTPixmapFont draws the
// same texts at the same pixel size.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>
#include <wx/image.h>

#include "bench/BenchGL.h" // GLEW before any other GL header
#include "voq/shape/TextDisp.h"

#ifdef VOQ_HAVE_FTGL
#include <FTGL/ftgl.h>
#endif

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kLabels = 100;

bool GLReady() { return bench::GLReady(kWidth, kHeight); }

// The texts of a view's axes: tick values and a few titles, 12 pt.
std::vector<std::string> Texts()
{
    std::vector<std::string> t;
    for (int i = 0; i < kLabels; ++i)
        t.push_back(i % 10 == 0 ? "Axis title " + std::to_string(i) : std::to_string(i * 25 - 500) + ".5");
    return t;
}

void BM_RepaintLabels(benchmark::State& state)
{
    if (!GLReady()) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    const std::vector<std::string> texts = Texts();
    std::vector<VOQ::CTextDisp> labels;
    for (int i = 0; i < kLabels; ++i)
        labels.emplace_back(wxString::FromUTF8(texts[i].c_str()),
                            VOQ::CPt2D<double>(20 + (i % 5) * 150, 20 + (i / 5) * 28), 0.0, VOQ::HA_LEFT,
                            VOQ::VA_TOP, VOQ::SFontInfo(12, 70, 90, 400, "Arial"), VOQ::SColor(255, 255, 255),
                            false);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        VOQ::CShape::PrepareGLWorld(VOQ::CSize2D<int>(kWidth, kHeight));
        for (VOQ::CTextDisp& l : labels) l.glDraw(VOQ::CPt2D<int>(0, 0), 1, 1);
        VOQ::CShape::RestoreGLWorld();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_RepaintLabels)->Unit(benchmark::kMillisecond);

void BM_RasterText(benchmark::State& state)
{
    if (!GLReady()) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    VOQ::CTextDisp label(wxString::FromUTF8("John\nSmith"), VOQ::CPt2D<double>(0, 0), 0.0, VOQ::HA_LEFT,
                         VOQ::VA_TOP, VOQ::SFontInfo(96, 70, 90, 400, "Arial"), VOQ::SColor(0, 0, 0), false);
    wxImage img;
    if (!label.RasterText(1, 1, &img)) {
        state.SkipWithError("the label does not rasterise");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(label.RasterText(1, 1, &img));
    state.counters["pixels"] = img.GetWidth() * img.GetHeight();
}
BENCHMARK(BM_RasterText)->Unit(benchmark::kMillisecond);

#ifdef VOQ_HAVE_FTGL
// The face fontconfig gives for "Arial" (the one the labels use).
std::string ArialFile()
{
    std::string path;
    if (FILE* p = popen("fc-match -f '%{file}' Arial", "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) path += buf;
        pclose(p);
    }
    return path;
}

void BM_RepaintLabels_FTGL(benchmark::State& state)
{
    if (!GLReady()) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    FTPixmapFont font(ArialFile().c_str());
    if (font.Error()) {
        state.SkipWithError("font not found");
        return;
    }
    font.FaceSize(16); // 12 pt at 96 dpi
    const std::vector<std::string> texts = Texts();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        VOQ::CShape::PrepareGLWorld(VOQ::CSize2D<int>(kWidth, kHeight));
        glColor3f(1, 1, 1);
        for (int i = 0; i < kLabels; ++i) {
            glRasterPos2i(20 + (i % 5) * 150, 36 + (i / 5) * 28);
            font.Render(texts[i].c_str());
        }
        VOQ::CShape::RestoreGLWorld();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_RepaintLabels_FTGL)->Unit(benchmark::kMillisecond);
#endif

} // namespace
