// SPDX-License-Identifier: MIT
// The one check of the settings: each rule refused with its text and the
// misfit kind, and its nearest neighbour that fits let through.
#include "core/plan/validate.h"

#include <gtest/gtest.h>

#include "test_pictures.h"

namespace kestrin {
namespace {

ExportSettings With(void (*change)(ExportSettings&)) {
    ExportSettings settings;
    change(settings);
    return settings;
}

// An empty `expected` means the settings fit.
void ExpectMisfit(const std::optional<Error>& misfit, const std::string& expected) {
    if (expected.empty()) {
        EXPECT_FALSE(misfit.has_value()) << misfit->what();
        return;
    }
    ASSERT_TRUE(misfit.has_value());
    EXPECT_EQ(misfit->Kind(), ErrorKind::OptionMisfit);
    EXPECT_EQ(misfit->what(), expected);
}

struct SettingsCase {
    const char* reason;
    ExportSettings settings;
    KindSource kind;
    std::optional<std::string> name;
    // Empty: the settings fit.
    std::string misfit;
};

TEST(SettingsMisfit, RefusesSettingsThatContradictEachOtherOrANameOutsideTheFolder) {
    const auto trueBgr = With([](ExportSettings& s) {
        s.trueColor = true;
        s.color.format = ColorFormat::Bgr555a;
    });
    const auto spriteDedup = With([](ExportSettings& s) {
        s.imageKind = ImageKind::Sprite;
        s.tiles.dedup = TileDedup::Exact;
    });
    const std::string trueColorText =
        "--true-color writes 24-bit values; it cannot go with --color bgr555 or bgr555a";
    const SettingsCase cases[] = {
        {"the dialog's defaults", {}, KindSource::Given, std::nullopt, ""},
        {"24-bit values have no BGR555 form", trueBgr, KindSource::Guessed, std::nullopt,
         trueColorText},
        {"nor a plain BGR555 one", With([](ExportSettings& s) {
             s.trueColor = true;
             s.color.format = ColorFormat::Bgr555;
         }),
         KindSource::Guessed, std::nullopt, trueColorText},
        {"24-bit values in RGB565's place fit", With([](ExportSettings& s) { s.trueColor = true; }),
         KindSource::Guessed, std::nullopt, ""},
        {"a named sprite cannot be de-duplicated", spriteDedup, KindSource::Given, std::nullopt,
         "--dedup is for backgrounds only, not with --kind sprite"},
        {"a guessed kind is not known before the picture", spriteDedup, KindSource::Guessed,
         std::nullopt, ""},
        {"a named background can",
         With([](ExportSettings& s) { s.tiles.dedup = TileDedup::Flips; }), KindSource::Given,
         std::nullopt, ""},
        {"an empty name",
         {},
         KindSource::Guessed,
         "",
         "--name must be a file name without a folder, not ''"},
        {"a name with a folder",
         {},
         KindSource::Guessed,
         "out/x",
         "--name must be a file name without a folder, not 'out/x'"},
        {"a NUL would cut the file name short",
         {},
         KindSource::Guessed,
         std::string("a\0b", 3),
         "--name must be a file name without a folder, not 'a\\x00b'"},
        {"the temporaries' prefix",
         {},
         KindSource::Guessed,
         ".kestrin-4000000-logo",
         "--name must not begin with .kestrin-, which marks temporary files, not "
         "'.kestrin-4000000-logo'"},
        {"a hidden name of another prefix", {}, KindSource::Guessed, ".kestrin", ""},
        {"the first rule found is the one told", trueBgr, KindSource::Guessed, "a/b",
         trueColorText},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ExpectMisfit(SettingsMisfit(c.settings, c.kind, c.name), c.misfit);
    }
}

struct PictureCase {
    const char* reason;
    SourceImage image;
    std::string name;
    ExportSettings settings;
    KindSource kind;
    std::string misfit;
};

TEST(PictureMisfit, RefusesSettingsThatDoNotFitThePictureOrItsName) {
    const SourceImage indexed = test::PictureIndexed(16, 8, 4, [](int, int) { return 1; });
    const SourceImage direct = test::Picture24(5, 3, [](int, int) { return test::Color{}; });
    const auto fourBits = With([](ExportSettings& s) { s.tiles.depth = TileDepth::Bits4; });
    const auto spriteDedup = With([](ExportSettings& s) {
        s.imageKind = ImageKind::Sprite;
        s.tiles.dedup = TileDedup::Exact;
    });
    const auto modern = With([](ExportSettings& s) { s.output.cStyle = CStyle::Modern; });
    const auto modernBinary = With([](ExportSettings& s) {
        s.output.cStyle = CStyle::Modern;
        s.outputKind = OutputKind::Binary;
    });
    const std::string include =
        "--c-style modern needs a name that fits in #include \"NAME.h\", and ";
    const PictureCase cases[] = {
        {"4-bit tiles of a direct-colour picture", direct, "pic", fourBits, KindSource::Given,
         "--tile-bits 4 is for indexed pictures; this one has 24 bits per pixel"},
        {"4-bit tiles of an indexed picture", indexed, "pic", fourBits, KindSource::Given, ""},
        {"a sprite by its width, de-duplicated", indexed, "pic", spriteDedup, KindSource::Guessed,
         "--dedup is for backgrounds, and a picture 16 pixels wide is taken for a sprite: add "
         "--kind background"},
        {"a quote in a modern pair's name", direct, "a\"b", modern, KindSource::Given,
         include + "'a\"b' holds a double quote (\\x22): choose another with --name"},
        {"a line feed, shown escaped", direct, "a\nb", modern, KindSource::Given,
         include + "'a\\x0Ab' holds a line feed (\\x0A): choose another with --name"},
        {"an apostrophe", direct, "it's", modern, KindSource::Given,
         include + "'it's' holds an apostrophe (\\x27): choose another with --name"},
        {"a tab", direct, "a\tb", modern, KindSource::Given,
         include + "'a\\x09b' holds a control character (\\x09): choose another with --name"},
        {"a trigraph", direct, "why?\?!", modern, KindSource::Given,
         include + "'why?\?!' holds the trigraph ?\?!: choose another with --name"},
        {"binary files have no #include", direct, "a\"b", modernBinary, KindSource::Given, ""},
        {"the classic pair takes any name", direct, "a\"b", {}, KindSource::Given, ""},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ExpectMisfit(PictureMisfit(c.image, c.name, c.settings, c.kind), c.misfit);
    }
}

struct IdleCase {
    const char* reason;
    SourceImage image;
    ExportSettings settings;
    std::vector<std::string> idle;
};

SourceImage Keyed(SourceImage image) {
    image.transparent = {0x00, 0xFF, 0x00};
    return image;
}

TEST(IdleOptions, NamesTheOptionsThatChangeNothingInThePicturesFiles) {
    const SourceImage indexed = test::PictureIndexed(16, 8, 8, [](int, int) { return 1; });
    const SourceImage direct = test::Picture24(5, 3, [](int, int) { return test::Color{}; });
    const auto trueColor = With([](ExportSettings& s) { s.trueColor = true; });
    const auto sprite = With([](ExportSettings& s) { s.imageKind = ImageKind::Sprite; });
    const auto drawn = With([](ExportSettings& s) { s.color.format = ColorFormat::Bgr555a; });
    const std::string trueColorIdle =
        "--true-color does nothing for an indexed picture, whose tiles hold palette indices";
    const std::string backgroundIdle =
        "--transparent does nothing for a background: only a sprite gives its transparent "
        "colour index 0";
    const IdleCase cases[] = {
        {"24-bit values of an indexed picture", indexed, trueColor, {trueColorIdle}},
        {"24-bit values of a direct-colour one", direct, trueColor, {}},
        {"a background's transparent colour", Keyed(indexed), {}, {backgroundIdle}},
        {"both at once, in the order of the options",
         Keyed(indexed),
         trueColor,
         {trueColorIdle, backgroundIdle}},
        {"a sprite's", Keyed(indexed), sprite, {}},
        {"a direct-colour picture's, in RGB565",
         Keyed(direct),
         sprite,
         {"--transparent does nothing for a direct-colour picture without --color bgr555a, "
          "which alone leaves pixels undrawn"}},
        {"a direct-colour picture's undrawn pixels", Keyed(direct), drawn, {}},
        {"no transparent colour", indexed, {}, {}},
        {"a direct-colour picture has no tiles to store once",
         direct,
         With([](ExportSettings& s) { s.tiles.dedup = TileDedup::Flips; }),
         {"--dedup does nothing for a direct-colour picture, which has no tiles"}},
        {"an indexed background's are",
         indexed,
         With([](ExportSettings& s) { s.tiles.dedup = TileDedup::Exact; }),
         {}},
    };
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(IdleOptions(c.image, c.settings), c.idle);
    }
}

}  // namespace
}  // namespace kestrin
