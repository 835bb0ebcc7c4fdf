// Pictures by address: what reaches the screen for each kind of answer, and the routine that
// puts an arrived picture on an image.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "base/Log.h"
#include "platform/engine/Image.h"
#include "platform/engine/PictureSource.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/ScriptedImageDownload.h"

namespace ludo {
namespace {

// Checks that a PictureSource answers a fetch once, from poll and not from fetch, and that the
// showPictureWhenLoaded routine puts the result on an Image. The first test calls fetch and poll
// by hand over a table of cases. The fixture instead registers the source as a device service,
// starts the routine on a component and lets frames do the rest. In both, a ScriptedImageDownload
// serves what its images map holds for an address.
struct Owner : Component {};

const std::string kAddress = "https://pictures.example/a.png";

// The size is only what the header claims; the three bytes are no real picture. That lets the size
// limits be tested without large data.
DownloadedImage header(int width, int height) {
    return {.address = kAddress, .format = "png", .width = width, .height = height, .bytes = {1, 2, 3}};
}

// Decodes any bytes into a 2 x 1 picture, or refuses them all.
PictureSource::Decoder decoder(bool works, int* calls) {
    // The calls counter is held by pointer and must outlive the source that owns this decoder. It
    // goes up before a refusal, so a failed decode counts as a call too.
    return [works, calls](const std::vector<std::uint8_t>&, const PictureSource::OnPicture& onPicture,
                          const std::function<void(const std::string&)>& onError) {
        ++*calls;
        if (!works) return onError("does not decode");
        auto p = std::make_shared<Picture>();
        p->width = 2;
        p->height = 1;
        // 2 x 1 pixels at 4 bytes each make 8.
        p->rgba.assign(8, 255);
        onPicture(std::move(p));
    };
}

TEST(PictureSource, AnswersOnceWithTheDecodedPictureOrNothing) {
    struct Case {
        const char* label;
        std::optional<DownloadedImage> served;  // nothing: the address is not found
        std::optional<bool> decodes;            // nothing: no decoder on the device
        int width;                              // of the answer; 0 for none
        int decoded;                            // decoder calls
        const char* logged;
    } cases[] = {
        {"decoded", header(2, 1), true, 2, 1, ""},
        {"size only without a decoder", header(40, 30), std::nullopt, 40, 0, ""},
        {"header too wide is not decoded", header(kMaxPictureSide + 1, 10), true, 0, 0, "picture too large"},
        {"header too tall", header(10, kMaxPictureSide + 1), std::nullopt, 0, 0, "picture too large"},
        {"largest side taken", header(kMaxPictureSide, kMaxPictureSide), std::nullopt, kMaxPictureSide, 0, ""},
        {"bytes that do not decode", header(2, 1), false, 0, 1, "does not decode"},
        {"download refused", std::nullopt, true, 0, 0, "not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto scripted = std::make_unique<headless::ScriptedImageDownload>();
        // Without an entry the download answers "not found", and the decoder is not called.
        if (c.served) scripted->images[kAddress] = *c.served;
        int calls = 0;
        // This tests whether decodes holds a value, not which one: false still gives a decoder,
        // one that refuses, while nothing gives an empty function and an answer that carries the
        // header's size.
        PictureSource source(std::move(scripted), c.decodes ? decoder(*c.decodes, &calls) : PictureSource::Decoder{});
        int answers = 0;
        std::shared_ptr<const Picture> got;
        LogCapture log;
        source.fetch(kAddress, [&](std::shared_ptr<const Picture> p) {
            ++answers;
            got = std::move(p);
        });
        EXPECT_EQ(answers, 0) << "never from inside fetch";
        // Two polls, so that a request answered twice would show in the count.
        source.poll();
        source.poll();
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(got ? got->width : 0, c.width);
        EXPECT_EQ(calls, c.decoded);
        if (*c.logged) {
            EXPECT_TRUE(log.contains(std::string("Picture not loaded: ") + c.logged));
        }
    }
}

struct PictureFixture : ::testing::Test {
    headless::HeadlessDevice dev{{.step = 0.1f}};
    Device::Scope scope{dev};
    Engine& engine = dev.engine();
    headless::ScriptedImageDownload* downloads = nullptr;
    GameObject& holder = engine.createObject("Panel");
    GameObject& pictureObject = holder.createChild("Picture");
    Image& image = pictureObject.addComponent<Image>("placeholder");

    PictureFixture() {
        auto scripted = std::make_unique<headless::ScriptedImageDownload>();
        // The raw pointer is taken before the move. It stays usable while the device keeps the
        // source, which then owns the download.
        downloads = scripted.get();
        downloads->images[kAddress] = header(20, 10);
        dev.setService<PictureSource>(std::make_unique<PictureSource>(std::move(scripted)));
        // The grey tint is a marker: it shows later whether the routine's callback has touched the
        // image.
        image.setColor({0.5f, 0.5f, 0.5f, 1});
    }
};

TEST_F(PictureFixture, TheArrivedPictureIsKeptAndShown) {
    holder.addComponent<Owner>().startRoutine(showPictureWhenLoaded(
        kAddress, "news:a", Handle<Image>(&image), [](Image& shown) { shown.setColor({1, 1, 1, 1}); }));
    EXPECT_EQ(image.picture(), "placeholder") << "until it arrives";
    dev.advance(0.3);
    EXPECT_EQ(image.picture(), "news:a");
    ASSERT_TRUE(engine.pictures().get("news:a"));
    // No decoder was given to this source, so the width of 20 comes from the header.
    EXPECT_EQ(engine.pictures().get("news:a")->width, 20);
    EXPECT_FLOAT_EQ(image.color().r, 1.0f);
}

TEST_F(PictureFixture, NothingChangesWhenThePictureFailsOrItsImageIsGone) {
    auto& owner = holder.addComponent<Owner>();
    owner.startRoutine(
        showPictureWhenLoaded("https://pictures.example/missing.png", "friend:m", Handle<Image>(&image)));
    dev.advance(0.3);
    EXPECT_EQ(image.picture(), "placeholder");
    EXPECT_FLOAT_EQ(image.color().r, 0.5f);

    owner.startRoutine(showPictureWhenLoaded(kAddress, "friend:a", Handle<Image>(&image)));
    // The image goes before the download is handled, leaving the routine an empty handle. The
    // address itself can be served and the routine's owner sits on the parent, which lives on, so
    // the handle is what stops the picture from being kept.
    engine.destroyImmediate(pictureObject);
    dev.advance(0.3);
    EXPECT_FALSE(engine.pictures().has("friend:a")) << "nothing is kept for an image that is gone";
}

}  // namespace
}  // namespace ludo
