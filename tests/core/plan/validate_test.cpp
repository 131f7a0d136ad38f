// SPDX-License-Identifier: MIT
// The one check of the settings: each rule refused with its text and the
// misfit kind, and its nearest neighbour that fits let through.
#include "core/plan/validate.h"

#include <gtest/gtest.h>

#include "scratch_files.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

// `change` is a plain function pointer, so a lambda converts to it as long as it captures nothing.
// The settings start from their defaults, and a case therefore differs from them just in the
// fields its change sets.
ExportSettings With(void (*change)(ExportSettings&)) {
    ExportSettings settings;
    change(settings);
    return settings;
}

// An empty `expected` means the settings fit.
void ExpectMisfit(const std::optional<Error>& misfit, const std::string& expected) {
    // The empty text is the signal for a fit, so a case cannot ask for a refusal whose text
    // happens to be empty.
    if (expected.empty()) {
        // GoogleTest evaluates what is streamed after the macro just when the expectation fails.
        // Here that means an error is present, so an empty `misfit` is not dereferenced.
        EXPECT_FALSE(misfit.has_value()) << misfit->what();
        return;
    }
    // ASSERT leaves this helper alone, not the test that called it: the two lines below, which
    // dereference `misfit`, are skipped, and the caller's loop goes on to its next case.
    ASSERT_TRUE(misfit.has_value());
    EXPECT_EQ(misfit->Kind(), ErrorKind::OptionMisfit);
    // `expected` is a std::string, so this compares the characters and not two pointers. The whole
    // text has to match, and a changed word in a message needs the same change in the tables
    // below.
    EXPECT_EQ(misfit->what(), expected);
}

// One row of a table for SettingsMisfit: the three middle fields are its arguments in order, and
// the last is the text that ExpectMisfit looks for. Rows are aggregates filled by position, so a
// new field in the middle shifts the values of the rows that are there.
struct SettingsCase {
    const char* reason;
    ExportSettings settings;
    // Whether the user named the kind or it is still a guess. Rules that rest on `imageKind` alone
    // are held back for a guess, and PictureMisfit applies them once the picture's width is known.
    KindSource kind;
    // nullopt means that no name was given, which fits. An empty string is a given name and is
    // refused, so the two must not be merged.
    std::optional<std::string> name;
    // Empty: the settings fit.
    std::string misfit;
};

// The settings are checked here without a picture, so what depends on the picture's size or depth
// has no place in this table. The last row breaks two rules at once, the true-colour one and the
// one for names, and pins which of them is told.
TEST(SettingsMisfit, RefusesSettingsThatContradictEachOtherOrANameOutsideTheFolder) {
    // Shared by two rows: alone it shows the rule, and beside the bad name "a/b" it shows that
    // this rule is found before the one for names.
    const auto trueBgr = With([](ExportSettings& s) {
        s.trueColor = true;
        s.color.format = ColorFormat::Bgr555a;
    });
    // The same settings go in under both kind sources. Named, the sprite is refused; guessed, it
    // passes here, and the PictureMisfit test refuses the same pair with the width in its text.
    const auto spriteDedup = With([](ExportSettings& s) {
        s.imageKind = ImageKind::Sprite;
        s.tiles.dedup = TileDedup::Exact;
    });
    const std::string trueColorText =
        "--true-color writes 24-bit values; it cannot go with --color bgr555 or bgr555a";
    // The name with a NUL is built with its length, 3, because a std::string made from the bare
    // literal would end at the NUL and hold just "a", a name that fits. The expected text shows
    // that byte escaped as \x00.
    const SettingsCase cases[] = {
        {"the dialog's defaults", {}, KindSource::Given, std::nullopt, ""},
        {"24-bit values have no BGR555 form", trueBgr, KindSource::Guessed, std::nullopt,
         trueColorText},
        {"nor a plain BGR555 one", With([](ExportSettings& s) {
             // Bgr555 and Bgr555a are separate values of the enum, so a check that compared with
             // one of them would miss the other. Both rows expect the same text.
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
        // The reason is added to the failures reported until the end of this pass of the loop,
        // which is how a failure inside ExpectMisfit can be traced to its row.
        SCOPED_TRACE(c.reason);
        ExpectMisfit(SettingsMisfit(c.settings, c.kind, c.name), c.misfit);
    }
}

// --quantize with one change more.
ExportSettings Quantized(void (*change)(ExportSettings&)) {
    // `enabled` is set before the change runs, so a row of the table states just what it adds to
    // --quantize. Like With, it takes a function pointer, and its lambdas cannot capture.
    ExportSettings settings;
    settings.color.quantize.enabled = true;
    change(settings);
    return settings;
}

// Changes settings in place, so that a lambda can call it first and go on with a change of its
// own. Rows without it keep the default of 8-bit tiles, where a second sub-palette is refused and
// --colors may reach 256 instead of 16.
void FourBit(ExportSettings& s) {
    s.tiles.depth = TileDepth::Bits4;
}

// Ranges are pinned from both sides: the last value that fits stands beside the first that does
// not, such as 16 and 17 sub-palettes or 1024 and 1025 tiles. When a limit changes, both rows have
// to move with it.
TEST(SettingsMisfit, RefusesQuantizeOptionsOutOfRangeOrWithoutQuantize) {
    // Short names for the two kind sources keep the rows below narrow.
    const auto given = KindSource::Given;
    const auto guessed = KindSource::Guessed;
    // The first rows use With, which leaves --quantize off, and the later ones Quantized. An
    // option set without --quantize is refused for that alone, though its value, such as 8
    // colours, would be in range.
    const SettingsCase cases[] = {
        {"each option needs --quantize",
         With([](ExportSettings& s) { s.color.quantize.colors = 8; }), guessed, std::nullopt,
         "--colors needs --quantize"},
        {"a dither too",
         With([](ExportSettings& s) { s.color.quantize.dither = DitherMethod::Ordered; }), guessed,
         std::nullopt, "--dither needs --quantize"},
        {"and a fixed palette, read or not", With([](ExportSettings& s) {
             // An empty palette still counts as given: that the field is set is what calls for
             // --quantize, not how many words it holds. A check for words alone would let this row
             // through.
             s.color.quantize.fixedPalette = std::vector<std::uint16_t>{};
         }),
         guessed, std::nullopt, "--palette-from needs --quantize"},
        {"a budget", With([](ExportSettings& s) { s.color.quantize.maxTiles = 8; }), guessed,
         std::nullopt, "--max-tiles needs --quantize"},
        {"--quantize alone fits", Quantized([](ExportSettings&) {}), guessed, std::nullopt, ""},
        {"24-bit values are no tiles", Quantized([](ExportSettings& s) { s.trueColor = true; }),
         guessed, std::nullopt,
         "--quantize makes tiles of palette indices; it cannot go with --true-color"},
        {"--dedup holds like quantised tiles once",
         Quantized([](ExportSettings& s) { s.tiles.dedup = TileDedup::Flips; }), given,
         std::nullopt, ""},
        {"and what a budget leaves", Quantized([](ExportSettings& s) {
             // The comma operator binds more loosely than assignment, so this is two assignments
             // in one statement and both fields are set. Many lambdas below are written in this
             // way.
             s.tiles.dedup = TileDedup::Exact, s.color.quantize.maxTiles = 8;
         }),
         given, std::nullopt, ""},
        {"16 sub-palettes",
         Quantized([](ExportSettings& s) { FourBit(s), s.color.quantize.palettes = 16; }), given,
         std::nullopt, ""},
        {"not 17", Quantized([](ExportSettings& s) { FourBit(s), s.color.quantize.palettes = 17; }),
         given, std::nullopt, "--palettes must be 1 to 16, not 17"},
        {"nor 0", Quantized([](ExportSettings& s) { FourBit(s), s.color.quantize.palettes = 0; }),
         given, std::nullopt, "--palettes must be 1 to 16, not 0"},
        {"8-bit tiles have one palette",
         Quantized([](ExportSettings& s) { s.color.quantize.palettes = 2; }), given, std::nullopt,
         "--palettes is for --tile-bits 4: 8-bit tiles have one palette"},
        {"a named sprite one sub-palette", Quantized([](ExportSettings& s) {
             // The kind is Given here, so the two sub-palettes can be refused before a picture is
             // seen. Under a guessed kind this is left to PictureMisfit, whose text then tells the
             // width and the way out.
             FourBit(s), s.imageKind = ImageKind::Sprite, s.color.quantize.palettes = 2;
         }),
         given, std::nullopt,
         "a sprite is drawn with one sub-palette: --palettes must be 1 with --kind sprite"},
        {"16 colours at 4 bits",
         Quantized([](ExportSettings& s) { FourBit(s), s.color.quantize.colors = 16; }), given,
         std::nullopt, ""},
        {"not 17", Quantized([](ExportSettings& s) { FourBit(s), s.color.quantize.colors = 17; }),
         given, std::nullopt, "--colors with --tile-bits 4 must be 2 to 16, not 17"},
        {"256 at 8 bits", Quantized([](ExportSettings& s) { s.color.quantize.colors = 256; }),
         given, std::nullopt, ""},
        {"not 1", Quantized([](ExportSettings& s) { s.color.quantize.colors = 1; }), given,
         std::nullopt, "--colors must be 2 to 256, not 1"},
        {"strength 100",
         Quantized([](ExportSettings& s) { s.color.quantize.ditherStrength = 100; }), given,
         std::nullopt, ""},
        {"not 101", Quantized([](ExportSettings& s) { s.color.quantize.ditherStrength = 101; }),
         given, std::nullopt, "--dither-strength must be 0 to 100, not 101"},
        {"a budget of 1024", Quantized([](ExportSettings& s) { s.color.quantize.maxTiles = 1024; }),
         given, std::nullopt, ""},
        {"not 1025, past a map entry's tile numbers",
         Quantized([](ExportSettings& s) { s.color.quantize.maxTiles = 1025; }), given,
         std::nullopt, "--max-tiles must be 1 to 1024, not 1025"},
        {"nor 0", Quantized([](ExportSettings& s) { s.color.quantize.maxTiles = 0; }), given,
         std::nullopt, "--max-tiles must be 1 to 1024, not 0"},
        {"a named sprite has no map to share tiles", Quantized([](ExportSettings& s) {
             // 4 is within the 1 to 1024 of a budget, so the sprite is the one thing left to
             // refuse.
             s.imageKind = ImageKind::Sprite, s.color.quantize.maxTiles = 4;
         }),
         given, std::nullopt,
         "--max-tiles is for backgrounds, whose map can show a tile in many places; not with "
         "--kind sprite"},
        {"a backdrop of a named sprite", Quantized([](ExportSettings& s) {
             // The tiles stay at 8 bits and no other option is set, so the backdrop's clash with
             // the sprite stands alone.
             s.imageKind = ImageKind::Sprite,
             s.color.quantize.backdrop = Backdrop{RgbColor{1, 2, 3}};
         }),
         given, std::nullopt, "--backdrop is for backgrounds only, not with --kind sprite"},
        {"a backdrop beside a fixed palette", Quantized([](ExportSettings& s) {
             // 16 words are a valid palette for 8-bit tiles, which take 2 to 256, so the palette
             // would pass by itself and the refusal must come from the pair.
             s.color.quantize.backdrop = Backdrop{RgbColor{1, 2, 3}};
             s.color.quantize.fixedPalette = std::vector<std::uint16_t>(16, 1);
         }),
         given, std::nullopt,
         "--backdrop cannot go with --palette-from, whose palette brings its own index 0"},
        {"nor a chosen one", Quantized([](ExportSettings& s) {
             // A default Backdrop, with no colour put in, is still a given backdrop and not an
             // unset field. It has to be refused with the same text as one that names a colour.
             s.color.quantize.backdrop = Backdrop{};
             s.color.quantize.fixedPalette = std::vector<std::uint16_t>(16, 1);
         }),
         given, std::nullopt,
         "--backdrop cannot go with --palette-from, whose palette brings its own index 0"},
        {"a chosen backdrop of a named sprite", Quantized([](ExportSettings& s) {
             // The sprite rule, too, asks whether a backdrop is set at all, not whether it holds a
             // colour.
             s.imageKind = ImageKind::Sprite, s.color.quantize.backdrop = Backdrop{};
         }),
         given, std::nullopt, "--backdrop is for backgrounds only, not with --kind sprite"},
        {"a fixed palette of 32 words at 4 bits", Quantized([](ExportSettings& s) {
             // 32 words are two whole sub-palettes of 16. No --palettes is given, so nothing
             // contradicts the count that the file brings.
             FourBit(s), s.color.quantize.fixedPalette = std::vector<std::uint16_t>(32, 1);
         }),
         given, std::nullopt, ""},
        {"not 24", Quantized([](ExportSettings& s) {
             // 24 words are one sub-palette of 16 and half of another. The total is well below the
             // limit of 16 sub-palettes, so what fails is the whole number.
             FourBit(s), s.color.quantize.fixedPalette = std::vector<std::uint16_t>(24, 1);
         }),
         given, std::nullopt,
         "--palette-from with --tile-bits 4 needs sub-palettes of 16 words, 1 to 16 of them, "
         "and the file holds 24 words"},
        {"nor other than --palettes asks", Quantized([](ExportSettings& s) {
             // Three sub-palettes need 3 * 16 = 48 words. The 32 below would pass on their own, as
             // the row two above shows, so it is the disagreement with --palettes that is refused.
             FourBit(s), s.color.quantize.palettes = 3;
             s.color.quantize.fixedPalette = std::vector<std::uint16_t>(32, 1);
         }),
         given, std::nullopt,
         "--palettes 3 needs 48 words from --palette-from, and the file holds 32"},
        {"8-bit: 2 to 256 words", Quantized([](ExportSettings& s) {
             // One word past the 256 that an 8-bit index can reach, since its values run from 0 to
             // 255.
             s.color.quantize.fixedPalette = std::vector<std::uint16_t>(257, 1);
         }),
         given, std::nullopt,
         "--palette-from needs 2 to 256 words for 8-bit tiles, and the file holds 257"},
        {"bit 15 in a BGR555 palette", Quantized([](ExportSettings& s) {
             // The format has to be set, because the default is RGB565. The second word has bit 15
             // and nothing else, and two words are just enough for 8-bit tiles, so the count
             // passes and the bit is what remains to refuse.
             s.color.format = ColorFormat::Bgr555;
             s.color.quantize.fixedPalette = std::vector<std::uint16_t>{1, 0x8000};
         }),
         given, std::nullopt,
         "--palette-from holds words with bit 15 set, which a BGR555 palette leaves clear"},
        {"is any RGB565 word", Quantized([](ExportSettings& s) {
             // The same two words in the default format: RGB565 uses all 16 bits for colour, so
             // bit 15 is part of a colour there and must not be refused.
             s.color.quantize.fixedPalette = std::vector<std::uint16_t>{1, 0x8000};
         }),
         given, std::nullopt, ""},
        {"16 sub-palettes from bank 0",
         Quantized([](ExportSettings& s) { FourBit(s), s.map.paletteBank = 0; }), given,
         std::nullopt, ""},
        {"not from bank 1: 16 by default",
         Quantized([](ExportSettings& s) { FourBit(s), s.map.paletteBank = 1; }), given,
         std::nullopt,
         "--palette-bank 1 with 16 sub-palettes would need banks 1 to 16, and there are 16 (0 "
         "to 15): lower --palette-bank or --palettes"},
        {"3 from bank 13 end at 15", Quantized([](ExportSettings& s) {
             // The last bank is the first plus the count less one: 13 + 3 - 1 = 15, the highest
             // there is.
             FourBit(s), s.map.paletteBank = 13, s.color.quantize.palettes = 3;
         }),
         given, std::nullopt, ""},
        {"4 from bank 13 do not", Quantized([](ExportSettings& s) {
             // One sub-palette more than the row above: 13 + 4 - 1 = 16, which is past bank 15.
             FourBit(s), s.map.paletteBank = 13, s.color.quantize.palettes = 4;
         }),
         given, std::nullopt,
         "--palette-bank 13 with 4 sub-palettes would need banks 13 to 16, and there are 16 (0 "
         "to 15): lower --palette-bank or --palettes"},
        {"a fixed palette's 2 from bank 15 do not", Quantized([](ExportSettings& s) {
             // The count for the bank check comes from the palette's length, 32 / 16 = 2, and not
             // from the default of 16 sub-palettes. The expected text shows it, with banks 15 to
             // 16 instead of 15 to 30.
             FourBit(s), s.map.paletteBank = 15;
             s.color.quantize.fixedPalette = std::vector<std::uint16_t>(32, 1);
         }),
         given, std::nullopt,
         "--palette-bank 15 with 2 sub-palettes would need banks 15 to 16, and there are 16 (0 "
         "to 15): lower --palette-bank or --palettes"},
        {"a backdrop from bank 0", Quantized([](ExportSettings& s) {
             // The bank is given but is 0, so word 0 of bank 0 lies inside the palette and the
             // backdrop can be stored. The rule goes by the bank's value, not by the option having
             // been used.
             FourBit(s), s.map.paletteBank = 0, s.color.quantize.palettes = 2;
             s.color.quantize.backdrop = Backdrop{RgbColor{1, 2, 3}};
         }),
         given, std::nullopt, ""},
        {"not from bank 2", Quantized([](ExportSettings& s) {
             // Two sub-palettes from bank 2 fill banks 2 and 3, which exist, so the range of banks
             // is kept and the backdrop alone is out of reach.
             FourBit(s), s.map.paletteBank = 2, s.color.quantize.palettes = 2;
             s.color.quantize.backdrop = Backdrop{RgbColor{1, 2, 3}};
         }),
         given, std::nullopt,
         "--backdrop is word 0 of bank 0, which the palette does not reach from --palette-bank "
         "2: not with --palette-bank other than 0"},
        {"a blank tile", Quantized([](ExportSettings& s) {
             // De-duplication is set as well because a blank tile needs it; the LayoutMisfit test
             // below refuses one without the other.
             s.tiles.dedup = TileDedup::Exact, s.tiles.blankTile = true;
         }),
         given, std::nullopt, ""},
        {"a blank tile within a budget of 2", Quantized([](ExportSettings& s) {
             // The smallest budget that works with a blank tile: one stored tile is the blank one
             // and 2 - 1 = 1 is left for the picture.
             s.tiles.dedup = TileDedup::Exact, s.tiles.blankTile = true;
             s.color.quantize.maxTiles = 2;
         }),
         given, std::nullopt, ""},
        {"not of 1, which the blank tile takes", Quantized([](ExportSettings& s) {
             // 1 - 1 = 0 tiles would be left for the picture. The budget is in its own range of 1
             // to 1024, so this has to be caught as a rule about the pair.
             s.tiles.dedup = TileDedup::Exact, s.tiles.blankTile = true;
             s.color.quantize.maxTiles = 1;
         }),
         given, std::nullopt,
         "--blank-tile is one of the --max-tiles stored tiles, and --max-tiles 1 leaves none "
         "for the picture: raise --max-tiles"},
        {"a budget of 1 without it", Quantized([](ExportSettings& s) {
             // The same budget and de-duplication without the blank tile fit, which shows that
             // neither of them is what the row above is refused for.
             s.tiles.dedup = TileDedup::Exact, s.color.quantize.maxTiles = 1;
         }),
         given, std::nullopt, ""},
        {"a sprite sheet's frames", Quantized([](ExportSettings& s) {
             // A whole sheet cannot be checked yet, as no picture is at hand. Whether its sides
             // divide into 16x16 frames is tested with LayoutMisfit.
             s.imageKind = ImageKind::Sprite, s.tiles.frame = FrameSize{16, 16};
         }),
         given, std::nullopt, ""},
        {"frames of a guessed kind", Quantized([](ExportSettings& s) {
             // `imageKind` keeps its default, Background, and frames of a background are refused
             // in the LayoutMisfit test. Here the kind is just a guess, so the default must not be
             // held against the frame.
             FourBit(s), s.tiles.frame = FrameSize{16, 16};
         }),
         guessed, std::nullopt, ""},
        {"not within a budget, which would merge tiles across frames",
         Quantized([](ExportSettings& s) {
             // The kind is guessed, so the sprite rule for budgets cannot apply; the frame itself
             // is what forbids the budget. The text therefore names --frame and not --kind sprite.
             s.tiles.frame = FrameSize{16, 16}, s.color.quantize.maxTiles = 20;
         }),
         guessed, std::nullopt,
         "--max-tiles merges tiles for a background's map to place, and each frame of a "
         "sprite sheet is a run of its own tiles: not with --frame"},
        {"frames make a sprite: one sub-palette", Quantized([](ExportSettings& s) {
             // A frame settles that the picture is a sprite even though its kind is guessed, so
             // the limit of one sub-palette holds at once. The text differs from that of a named
             // sprite in its last words.
             FourBit(s), s.tiles.frame = FrameSize{16, 16}, s.color.quantize.palettes = 2;
         }),
         guessed, std::nullopt,
         "a sprite is drawn with one sub-palette: --palettes must be 1 with --frame"},
        {"and no backdrop", Quantized([](ExportSettings& s) {
             // As with the sub-palettes, the frame stands in for a named sprite and the text
             // blames --frame.
             s.tiles.frame = FrameSize{16, 16},
             s.color.quantize.backdrop = Backdrop{RgbColor{1, 2, 3}};
         }),
         guessed, std::nullopt, "--backdrop is for backgrounds only, not with --frame"},
        {"an affine map", Quantized([](ExportSettings& s) { s.map.format = MapFormat::Affine; }),
         given, std::nullopt, ""},
        {"not with a budget, which mirrors", Quantized([](ExportSettings& s) {
             // 200 is below the 256 tile numbers of an affine map entry, so the budget's size is
             // not at fault. It is refused because its tiles may be shown mirrored.
             s.map.format = MapFormat::Affine, s.color.quantize.maxTiles = 200;
         }),
         given, std::nullopt,
         "--max-tiles shares mirrored tiles, and an affine map has no mirror bits: not with "
         "--map-format affine"},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ExpectMisfit(SettingsMisfit(c.settings, c.kind, c.name), c.misfit);
    }
}

// One row of a table for PictureMisfit, whose arguments are the four fields between the reason and
// the expected text. The name is a plain string here, where SettingsCase has an optional one.
struct PictureCase {
    const char* reason;
    // Held by value, so each row carries a copy of the picture and can be given one made on the
    // spot.
    SourceImage image;
    std::string name;
    ExportSettings settings;
    KindSource kind;
    // As in the other tables, an empty text means that the settings fit the picture.
    std::string misfit;
};

// These rules need the picture's size: whole tiles, the tile count against the numbers of a map
// entry, and a kind guessed from the width. The colours play no part, and the pictures are of one
// default colour.
TEST(PictureMisfit, RefusesQuantizingWhatDoesNotMakeTilesOrAMap) {
    // 16x8 pixels are two tiles, the count that the rows about offsets below work with.
    const SourceImage direct = test::Picture24(16, 8, [](int, int) { return test::Color{}; });
    // 12 is not a multiple of 8, while the height of 8 is, so one bad side is enough for a
    // refusal.
    const SourceImage odd = test::Picture24(12, 8, [](int, int) { return test::Color{}; });
    // 1040 tiles, 16 past what a map entry numbers.
    const SourceImage wide = test::Picture24(1040, 64, [](int, int) { return test::Color{}; });
    // 16 * 16 = 256 tiles, exactly as many as an affine map entry numbers.
    const SourceImage affine128 = test::Picture24(128, 128, [](int, int) { return test::Color{}; });
    // 32 * 32 = 1024 tiles: a text map's entries could number them, an affine map's cannot.
    const SourceImage affine256 = test::Picture24(256, 256, [](int, int) { return test::Color{}; });
    // Two screen blocks of 256x256 side by side. They make 64 * 32 = 2048 tiles, so the row that
    // uses this picture also needs a budget to stay within a map entry's numbers.
    const SourceImage screens = test::Picture24(512, 256, [](int, int) { return test::Color{}; });
    // The kind is set after the change, so the change cannot undo it. Rows pair it with
    // KindSource::Guessed to stand for a picture taken for a sprite by its width.
    const auto spriteWith = [](void (*change)(ExportSettings&)) {
        ExportSettings s = Quantized(change);
        s.imageKind = ImageKind::Sprite;
        return s;
    };
    // The background twin of `spriteWith`, with the kind set last in the same way.
    const auto background = [](void (*change)(ExportSettings&)) {
        ExportSettings s = Quantized(change);
        s.imageKind = ImageKind::Background;
        return s;
    };
    // Of the two 1040x64 rows without a budget, the background is refused and the sprite passes,
    // because the tile numbers are a limit of the map. With de-duplication the count before it is
    // no proof of a misfit, so the check lets the picture through; the stored set is counted
    // later, as in QuantizedTileSet's own test.
    const PictureCase cases[] = {
        {"4-bit tiles of a direct-colour picture, quantised", direct, "pic",
         Quantized([](ExportSettings& s) { FourBit(s); }), KindSource::Given, ""},
        {"sides not of whole tiles", odd, "pic", Quantized([](ExportSettings&) {}),
         KindSource::Given, "--quantize makes 8x8 tiles, and this picture is 12x8"},
        {"a sprite by its width with a backdrop", direct, "pic",
         spriteWith([](ExportSettings& s) { s.color.quantize.backdrop = Backdrop{RgbColor{}}; }),
         KindSource::Guessed,
         "--backdrop is for backgrounds, and a picture 16 pixels wide is taken for a sprite: "
         "add --kind background"},
        {"with a budget", direct, "pic",
         spriteWith([](ExportSettings& s) { s.color.quantize.maxTiles = 2; }), KindSource::Guessed,
         "--max-tiles is for backgrounds, and a picture 16 pixels wide is taken for a sprite: "
         "add --kind background"},
        {"with sub-palettes", direct, "pic",
         spriteWith([](ExportSettings& s) { FourBit(s), s.color.quantize.palettes = 4; }),
         KindSource::Guessed,
         "more than one sub-palette is for backgrounds, and a picture 16 pixels wide is taken "
         "for a sprite: add --kind background"},
        {"a sprite of one", direct, "pic",
         spriteWith([](ExportSettings& s) { FourBit(s), s.color.quantize.palettes = 1; }),
         KindSource::Guessed, ""},
        {"more tiles than a map entry numbers", wide, "pic", background([](ExportSettings&) {}),
         KindSource::Given,
         "--quantize keeps all 1040 tiles of this picture, and a map entry numbers only 1024: "
         "add --max-tiles"},
        {"within a budget", wide, "pic",
         background([](ExportSettings& s) { s.color.quantize.maxTiles = 1024; }), KindSource::Given,
         ""},
        {"or with de-duplication, which only the stored set can count", wide, "pic",
         background([](ExportSettings& s) { s.tiles.dedup = TileDedup::Exact; }), KindSource::Given,
         ""},
        {"a budget of 1024 with a blank tile, which is one of them", wide, "pic",
         background([](ExportSettings& s) {
             // The blank tile is inside the budget, not on top of it. Were it added, the count
             // would be 1025 and this row would fail.
             s.tiles.dedup = TileDedup::Flips, s.tiles.blankTile = true;
             s.color.quantize.maxTiles = 1024;
         }),
         KindSource::Given, ""},
        {"a blank tile counted with all of a picture's tiles", direct, "pic",
         background([](ExportSettings& s) {
             // The picture's 2 tiles and the blank one make 3, and from 1021 they take the numbers
             // 1021, 1022 and 1023, the last there is.
             s.tiles.dedup = TileDedup::Flips, s.tiles.blankTile = true;
             s.color.quantize.maxTiles = 3, s.map.tileOffset = 1021;
         }),
         KindSource::Given, ""},
        {"one past the last number", direct, "pic", background([](ExportSettings& s) {
             // From 1022 just 1024 - 1022 = 2 numbers remain for the 3 tiles. De-duplication is
             // on, yet the budget is still held against the numbers here.
             s.tiles.dedup = TileDedup::Flips, s.tiles.blankTile = true;
             s.color.quantize.maxTiles = 3, s.map.tileOffset = 1022;
         }),
         KindSource::Given,
         "--quantize may keep 3 tiles of this picture, and a text map entry numbers only 2 from "
         "--tile-offset: lower --max-tiles or --tile-offset"},
        {"a sprite has no map", wide, "pic", spriteWith([](ExportSettings&) {}), KindSource::Given,
         ""},
        {"a budget from a tile offset", wide, "pic", background([](ExportSettings& s) {
             // 24 + 1000 = 1024, so the last tile gets number 1023.
             s.color.quantize.maxTiles = 1000, s.map.tileOffset = 24;
         }),
         KindSource::Given, ""},
        {"past tile 1023", wide, "pic", background([](ExportSettings& s) {
             // 1024 - 25 = 999 numbers remain, one fewer than the budget.
             s.color.quantize.maxTiles = 1000, s.map.tileOffset = 25;
         }),
         KindSource::Given,
         "--quantize may keep 1000 tiles of this picture, and a text map entry numbers only 999 "
         "from --tile-offset: lower --max-tiles or --tile-offset"},
        {"all of a small picture's tiles past the offset", direct, "pic",
         background([](ExportSettings& s) { s.map.tileOffset = 1022; }), KindSource::Given, ""},
        {"one too many", direct, "pic",
         background([](ExportSettings& s) { s.map.tileOffset = 1023; }), KindSource::Given,
         "--quantize may keep 2 tiles of this picture, and a text map entry numbers only 1 from "
         "--tile-offset: lower --max-tiles or --tile-offset"},
        {"an affine map of 256 tiles", affine128, "pic",
         background([](ExportSettings& s) { s.map.format = MapFormat::Affine; }), KindSource::Given,
         ""},
        {"not of 1024", affine256, "pic",
         background([](ExportSettings& s) { s.map.format = MapFormat::Affine; }), KindSource::Given,
         "--quantize may keep 1024 tiles of this picture, and an affine map entry numbers only "
         "256: an affine map needs a picture of at most 256 tiles"},
        {"unless de-duplication may bring them under", affine256, "pic",
         background([](ExportSettings& s) {
             // As with the text map, 1024 tiles may shrink to 256 or fewer once like ones are
             // stored once, and this check cannot know. It lets them pass instead of refusing a
             // picture that may fit.
             s.map.format = MapFormat::Affine, s.tiles.dedup = TileDedup::Exact;
         }),
         KindSource::Given, ""},
        {"nor 256 from an offset", affine128, "pic", background([](ExportSettings& s) {
             // The offset uses up one of the 256 numbers, and 255 are left for 256 tiles. The same
             // picture fits from offset 0, two rows above this one's pair of 1024-tile rows.
             s.map.format = MapFormat::Affine, s.map.tileOffset = 1;
         }),
         KindSource::Given,
         "--quantize may keep 256 tiles of this picture, and an affine map entry numbers only "
         "255 from --tile-offset: an affine map needs a picture of at most 256 tiles"},
        {"screen blocks of a direct-colour picture", screens, "pic",
         background([](ExportSettings& s) {
             // The budget keeps the picture's 2048 tiles out of the question, so that the row
             // tests the block layout and nothing else.
             s.map.layout = MapLayout::Screenblocks, s.color.quantize.maxTiles = 64;
         }),
         KindSource::Given, ""},
        {"of whole blocks only", wide, "pic", background([](ExportSettings& s) {
             // Neither side is a multiple of 256: 1040 is 4 * 256 + 16, and 64 is too small. The
             // budget again silences the rule about tile numbers.
             s.map.layout = MapLayout::Screenblocks, s.color.quantize.maxTiles = 64;
         }),
         KindSource::Given,
         "--map-layout screenblocks needs sides that are multiples of 256 pixels; this picture "
         "is 1040x64"},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ExpectMisfit(PictureMisfit(c.image, c.name, c.settings, c.kind), c.misfit);
    }
}

// Nothing is quantised in this table, so the picture's own depth decides what --tile-bits may ask
// for. The name rows concern modern C output, where the name has to stand inside an #include.
TEST(PictureMisfit, RefusesSettingsThatDoNotFitThePictureOrItsName) {
    // Its depth of 4 and the width of 16 are both used: one row asks for 4-bit tiles, another
    // quotes the width in the text about a guessed sprite.
    const SourceImage indexed = test::PictureIndexed(16, 8, 4, [](int, int) { return 1; });
    // Sides of 5 and 3 pixels are no whole tiles. That passes here because a direct-colour picture
    // that is not quantised makes no tiles.
    const SourceImage direct = test::Picture24(5, 3, [](int, int) { return test::Color{}; });
    // Goes in with both pictures, so the rows differ just in the picture: the direct-colour one is
    // refused and the indexed one fits.
    const auto fourBits = With([](ExportSettings& s) { s.tiles.depth = TileDepth::Bits4; });
    // SettingsMisfit lets this pass under a guessed kind. With a picture at hand the guess can be
    // judged, so it is refused here, with advice to add --kind background.
    const auto spriteDedup = With([](ExportSettings& s) {
        s.imageKind = ImageKind::Sprite;
        s.tiles.dedup = TileDedup::Exact;
    });
    // C output is the default kind, so the style alone is enough to bring in the rules for names.
    const auto modern = With([](ExportSettings& s) { s.output.cStyle = CStyle::Modern; });
    // The same style with binary output. It shows that the rule hangs on the #include being
    // written and not on the style having been chosen.
    const auto modernBinary = With([](ExportSettings& s) {
        s.output.cStyle = CStyle::Modern;
        s.outputKind = OutputKind::Binary;
    });
    // The part that the refused names share. A row adds the name as it is shown, with control
    // characters escaped, and what is wrong with it.
    const std::string include =
        "--c-style modern needs a name that fits in #include \"NAME.h\", and ";
    // The trigraph is written ?\?! in the source, because a compiler that replaces trigraphs would
    // turn the plain three characters into a vertical bar. The escaped form has the same value
    // without that risk.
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

// The preview may not take the place of the picture: by its name, through a
// hard link or a symbolic link to it. Another file of that name is replaced
// as any output file is, and without --preview nothing is looked at.
TEST(OutputMisfit, RefusesAPreviewThatWouldBeThePictureItself) {
    const fixtures::ScratchFolder folder;
    // The file stands for the picture; its one byte is no image, and none is decoded, since the
    // SourceImage below is made in memory and just given this path.
    fixtures::WriteBytes(folder / "art.preview.png", {1});
    // A file with the ending of a preview that is not the picture. It shows that an existing file
    // alone is no reason to refuse.
    fixtures::WriteBytes(folder / "other.preview.png", {2});
    // The links live in a folder of their own, so their paths differ from the picture's in folder
    // as well as in name.
    std::filesystem::create_directory(folder / "out");
    // The existing file comes first and the new name second. A hard link is the same file under
    // another path, so comparing paths cannot find it; the files themselves have to be compared.
    std::filesystem::create_hard_link(folder / "art.preview.png",
                                      folder / "out" / "hard.preview.png");
    // The target comes first here too. The link has a path of its own, and it is the picture only
    // once it is followed.
    std::filesystem::create_symlink(folder / "art.preview.png",
                                    folder / "out" / "soft.preview.png");
    ExportSettings preview;
    // Off by default, which the last row relies on: it has the same name and folder as the first,
    // and passes because no preview is written.
    preview.output.preview = true;
    // One row for OutputMisfit. The name and the output folder together give the path that is
    // tested: the folder, then the name with .preview.png after it.
    struct Case {
        const char* reason;
        std::string name;
        std::filesystem::path outputFolder;
        ExportSettings settings;
        std::string misfit;
        // The default lets rows leave this out. The row with OwnName expects a text that offers
        // just another --output-dir, since --name is no help to a picture that keeps its own name.
        PreviewNaming naming = PreviewNaming::Renamable;
    };
    // Kept as a string to build the expected texts, which quote the preview's path as it would be
    // written and not the path of the picture that it leads to.
    const std::string out = (folder / "out").string();
    const Case cases[] = {
        {"its own name", "art", folder.Path(), preview,
         "--preview would write " + (folder / "art.preview.png").string() +
             ", which is this FILE itself: choose another --name or --output-dir"},
        {"a hard link", "hard", folder / "out", preview,
         "--preview would write " + out +
             "/hard.preview.png, which is this FILE itself: choose "
             "another --name or --output-dir"},
        {"a symbolic link", "soft", folder / "out", preview,
         "--preview would write " + out +
             "/soft.preview.png, which is this FILE itself: choose "
             "another --name or --output-dir"},
        {"a hard link, for a picture that keeps its own name", "hard", folder / "out", preview,
         "--preview would write " + out +
             "/hard.preview.png, which is this FILE itself: choose "
             "another --output-dir",
         PreviewNaming::OwnName},
        {"another file of that name", "other", folder.Path(), preview, ""},
        {"no file of that name yet", "art", folder / "out", preview, ""},
        {"no preview", "art", folder.Path(), {}, ""},
    };
    // What the picture shows does not matter here; the check compares files.
    SourceImage image = test::WorkedExample();
    // Has to be set after the picture is made and before the loop: this is the file that the
    // preview is compared with in each row.
    image.path = (folder / "art.preview.png").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        ExpectMisfit(OutputMisfit(image, c.name, c.settings, c.outputFolder, c.naming), c.misfit);
    }
}

// One row for IdleOptions, which reports options without effect as a list of texts. Unlike a
// misfit they do not stop at the first one found, so a row may expect several.
struct IdleCase {
    const char* reason;
    SourceImage image;
    ExportSettings settings;
    // The list is compared element by element, so the order counts. An empty list means that no
    // option is reported.
    std::vector<std::string> idle;
};

// Takes the picture by value and changes the copy, so `indexed` and `direct` keep having no
// transparent colour for the rows that need it unset.
SourceImage Keyed(SourceImage image) {
    image.transparent = {0x00, 0xFF, 0x00};
    return image;
}

// An option may be idle for one picture and at work for another. Most reasons therefore come in
// pairs, with the same option where it does nothing and where it does something.
TEST(IdleOptions, NamesTheOptionsThatChangeNothingInThePicturesFiles) {
    const SourceImage indexed = test::PictureIndexed(16, 8, 8, [](int, int) { return 1; });
    const SourceImage direct = test::Picture24(5, 3, [](int, int) { return test::Color{}; });
    const auto trueColor = With([](ExportSettings& s) { s.trueColor = true; });
    const auto sprite = With([](ExportSettings& s) { s.imageKind = ImageKind::Sprite; });
    // The kind stays Background, yet with a direct-colour picture the transparent colour is not
    // idle in this format, because bit 15 can leave pixels undrawn. The sprite row in RGB565 is
    // its counterpart.
    const auto drawn = With([](ExportSettings& s) { s.color.format = ColorFormat::Bgr555a; });
    // Used by the row for this option alone and by the one where two options are idle at once.
    const std::string trueColorIdle =
        "--true-color does nothing for an indexed picture, whose tiles hold palette indices";
    // Expected for a quantised direct-colour background as well as an indexed one: once quantised,
    // the picture is treated like one with tiles, and the kind decides.
    const std::string backgroundIdle =
        "--transparent does nothing for a background: only a sprite gives its transparent "
        "colour index 0";
    // The row with both texts fixes their order, --true-color before --transparent. An option
    // added to IdleOptions needs its place in that order, or a row with several idle options would
    // fail.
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
        {"and so are a quantised one's",
         direct,
         Quantized([](ExportSettings& s) { s.tiles.dedup = TileDedup::Flips; }),
         {}},
        {"a quantised sprite's transparent colour takes index 0",
         Keyed(direct),
         [] {
             // This lambda is called where it stands, by the () after its body, so the row holds
             // the settings it returns. The kind is set once Quantized has filled in the rest.
             ExportSettings s = Quantized([](ExportSettings&) {});
             s.imageKind = ImageKind::Sprite;
             return s;
         }(),
         {}},
        {"a quantised background's does nothing",
         Keyed(direct),
         Quantized([](ExportSettings&) {}),
         {backgroundIdle}},
        {"a C style for binary files",
         indexed,
         With([](ExportSettings& s) {
             // Binary output is what makes the style idle; the next row has the same style with
             // the default C output and expects nothing.
             s.outputKind = OutputKind::Binary;
             s.output.cStyle = CStyle::Modern;
         }),
         {"--c-style does nothing for binary files, which hold no C text"}},
        {"for a C pair",
         indexed,
         With([](ExportSettings& s) { s.output.cStyle = CStyle::Modern; }),
         {}},
        {"a dither strength without a dither",
         direct,
         Quantized([](ExportSettings& s) { s.color.quantize.ditherStrength = 50; }),
         {"--dither-strength does nothing without --dither diffusion or ordered"}},
        {"with one",
         direct,
         Quantized([](ExportSettings& s) {
             // The strength is the same as in the row before, and the dither below gives it
             // something to act on.
             s.color.quantize.ditherStrength = 50;
             s.color.quantize.dither = DitherMethod::Diffusion;
         }),
         {}},
    };
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(IdleOptions(c.image, c.settings), c.idle);
    }
}

// One row for LayoutMisfit, which takes no name and no kind source: it takes the kind in the
// settings as settled.
struct LayoutCase {
    const char* reason;
    SourceImage image;
    ExportSettings settings;
    // Empty: the settings fit.
    std::string misfit;
};

// Each map and sprite-sheet rule beside the nearest settings that pass it.
TEST(LayoutMisfit, RefusesMapsAndFramesThatDoNotFitAndPassTheirNeighbours) {
    // Each pixel has index 1, and a row chooses just the size. The return type is written out as
    // an 8-bit value because a plain 1 would make the lambda return an int.
    const auto indexed = [](int width, int height) {
        return test::PictureIndexed(width, height, 8, [](int, int) { return std::uint8_t{1}; });
    };
    // One whole tile and one whole 8x8 frame, so the size gives no reason to refuse it and the
    // rows are left with its being direct colour.
    const SourceImage direct = test::Picture24(8, 8, [](int, int) { return test::Color{1, 2, 3}; });
    // The refused sizes are near misses: 264 is 256 + 8, whole tiles but not whole blocks, and
    // 1024x512 has two sides that are each allowed for an affine map but are not equal.
    const LayoutCase cases[] = {
        {"a bank of 8-bit tiles", indexed(8, 8),
         With([](ExportSettings& s) { s.map.paletteBank = 4; }),
         "--palette-bank needs --tile-bits 4: 256-colour tiles take the whole palette"},
        {"a bank of 4-bit tiles", indexed(8, 8), With([](ExportSettings& s) {
             // The same bank as in the row before, now with tiles of 4 bits, whose sub-palettes a
             // bank can select.
             s.map.paletteBank = 4;
             s.tiles.depth = TileDepth::Bits4;
         }),
         ""},
        {"a blank tile without de-duplication", indexed(8, 8),
         With([](ExportSettings& s) { s.tiles.blankTile = true; }),
         "--blank-tile needs --dedup exact or flips"},
        {"a blank tile with it", indexed(8, 8), With([](ExportSettings& s) {
             s.tiles.blankTile = true;
             s.tiles.dedup = TileDedup::Exact;
         }),
         ""},
        {"screen blocks of 256x264", indexed(256, 264),
         With([](ExportSettings& s) { s.map.layout = MapLayout::Screenblocks; }),
         "--map-layout screenblocks needs sides that are multiples of 256 pixels; this picture is "
         "256x264"},
        {"screen blocks of 512x256", indexed(512, 256),
         With([](ExportSettings& s) { s.map.layout = MapLayout::Screenblocks; }), ""},
        {"an affine map of 1024x512", indexed(1024, 512),
         With([](ExportSettings& s) { s.map.format = MapFormat::Affine; }),
         "--map-format affine needs a square picture of 128, 256, 512 or 1024 pixels a side; this "
         "one is 1024x512"},
        {"an affine map of 1024x1024", indexed(1024, 1024),
         With([](ExportSettings& s) { s.map.format = MapFormat::Affine; }), ""},
        {"frames of a background", indexed(32, 16), With([](ExportSettings& s) {
             // The kind is left at Background. The sheet of 32x16 divides evenly into two frames,
             // so the kind is the one thing wrong.
             s.tiles.frame = FrameSize{16, 16};
         }),
         "--frame cuts a sprite sheet into frames: not with --kind background"},
        {"frames of a sprite", indexed(32, 16), With([](ExportSettings& s) {
             // The same sheet and frame as in the row before, with the kind as the one difference.
             s.imageKind = ImageKind::Sprite;
             s.tiles.frame = FrameSize{16, 16};
         }),
         ""},
        {"a sheet a tile short of whole frames", indexed(32, 24), With([](ExportSettings& s) {
             // 24 = 16 + 8, so the second row of frames would lack half its height. The width of
             // 32 is fine.
             s.imageKind = ImageKind::Sprite;
             s.tiles.frame = FrameSize{16, 16};
         }),
         "a picture of 32x24 pixels is not a whole number of 16x16 frames"},
        {"a sprite's blank tile", indexed(8, 8), With([](ExportSettings& s) {
             // De-duplication is missing as well, which would be refused for a background. The
             // expected text is the sprite's, so that rule has to be asked first; otherwise the
             // user would be told to add an option that cannot help.
             s.imageKind = ImageKind::Sprite;
             s.tiles.blankTile = true;
         }),
         "--blank-tile is for a background's map, and a sprite has none"},
        {"frames of a direct-colour picture", direct, With([](ExportSettings& s) {
             // An 8x8 frame fits the 8x8 picture exactly, which leaves the depth of 24 bits as the
             // reason to refuse.
             s.imageKind = ImageKind::Sprite;
             s.tiles.frame = FrameSize{8, 8};
         }),
         "--frame is for indexed pictures; this one has 24 bits per pixel"},
        {"unless quantised, which makes it tiles", direct, Quantized([](ExportSettings& s) {
             // The same picture and frame with --quantize on: the depth of the source no longer
             // counts, because the result has tiles.
             s.imageKind = ImageKind::Sprite;
             s.tiles.frame = FrameSize{8, 8};
         }),
         ""},
        {"a quantised blank tile without de-duplication", direct,
         Quantized([](ExportSettings& s) { s.tiles.blankTile = true; }),
         "--blank-tile needs --dedup exact or flips"},
        {"a quantised blank tile with it", direct, Quantized([](ExportSettings& s) {
             // Quantising does not lift the need for de-duplication, as the row before shows; with
             // it, the blank tile fits.
             s.tiles.blankTile = true;
             s.tiles.dedup = TileDedup::Flips;
         }),
         ""},
    };
    // Each row is asked twice, once of LayoutMisfit itself and once through PictureMisfit, which
    // must give the same text. A row added here must therefore break no other rule that
    // PictureMisfit asks earlier.
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ExpectMisfit(LayoutMisfit(c.image, c.settings), c.misfit);
        // The same rule, asked by the check of a picture.
        ExpectMisfit(PictureMisfit(c.image, "pic", c.settings, KindSource::Given), c.misfit);
    }
}

// A shared set's tiles, counted over its pictures together: each picture
// fits alone, and their sum decides.
TEST(SharedSetMisfit, CountsTheTilesOfEveryPictureOfAQuantisedSet) {
    // Colours do not matter to the count, so a picture is given by its size alone: width / 8 times
    // height / 8 tiles.
    const auto picture = [](int width, int height) {
        return test::Picture24(width, height, [](int, int) { return test::Color{}; });
    };
    // 512 and 512 tiles: exactly what a map entry numbers; 513 beside them is one more.
    const std::vector<SourceImage> full = {picture(256, 128), picture(128, 256)};
    // The 8x8 picture adds a single tile: 512 + 512 + 1 = 1025, one more than a map entry can
    // number.
    const std::vector<SourceImage> over = {picture(256, 128), picture(128, 256), picture(8, 8)};
    // 256 tiles each, so either would fit an affine map alone, and together they are 512.
    const std::vector<SourceImage> affine = {picture(128, 128), picture(128, 128)};
    // Sets the kind after the change, as in the PictureMisfit test, so that a row's change cannot
    // leave the set without a map.
    const auto background = [](void (*change)(ExportSettings&)) {
        ExportSettings s = Quantized(change);
        s.imageKind = ImageKind::Background;
        return s;
    };
    const struct {
        const char* reason;
        // A reference to one of the vectors above, which outlive the table, so rows that use the
        // same set share it without copying its pictures.
        const std::vector<SourceImage>& images;
        ExportSettings settings;
        std::string misfit;
    } cases[] = {
        {"1024 tiles together", full, background([](ExportSettings&) {}), ""},
        {"1025", over, background([](ExportSettings&) {}),
         "--quantize keeps all 1025 tiles of the set's pictures, and a map entry numbers only "
         "1024: add --max-tiles"},
        {"1025 within a budget", over,
         background([](ExportSettings& s) { s.color.quantize.maxTiles = 1024; }), ""},
        {"a budget past the numbers from an offset", over, background([](ExportSettings& s) {
             // The 1025 tiles are cut to 1000 by the budget, but from offset 25 a map entry can
             // reach just 1024 - 25 = 999 of them.
             s.color.quantize.maxTiles = 1000, s.map.tileOffset = 25;
         }),
         "--quantize may keep 1000 tiles of the set's pictures, and a text map entry numbers "
         "only 999 from --tile-offset: lower --max-tiles or --tile-offset"},
        {"two affine pictures of 256 tiles", affine,
         background([](ExportSettings& s) { s.map.format = MapFormat::Affine; }),
         "--quantize may keep 512 tiles of the set's pictures, and an affine map entry numbers "
         "only 256: an affine map needs pictures of at most 256 tiles together"},
        {"sprites have no map", over, With([](ExportSettings& s) {
             // Uses With and sets `enabled` by hand, because `background` would put the kind back
             // to Background after the change. The set has 1025 tiles and no budget, and passes
             // because sprites need no tile numbers in a map.
             s.color.quantize.enabled = true, s.imageKind = ImageKind::Sprite;
         }),
         ""},
        {"indexed sets keep their own checks", over,
         With([](ExportSettings& s) { s.imageKind = ImageKind::Background; }), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The next-to-last row passes as a sprite, the last because --quantize is off: the count
        // of 1025 is then not judged by this check at all.
        ExpectMisfit(SharedSetMisfit(c.images, c.settings), c.misfit);
    }
}

// The shared name follows the rules of --name, but its texts have to speak of --shared, the option
// that the user gave.
TEST(SharedNameMisfit, TakesAFileNameAndNotBesideName) {
    ExpectMisfit(SharedNameMisfit("level1", std::nullopt), "");
    // "x" would be a good name by itself, so this shows that --name is refused for being there and
    // not for its value.
    ExpectMisfit(SharedNameMisfit("level1", std::string("x")),
                 "--shared names the set's files; it cannot go with --name");
    // The prefix is refused with whatever follows it, here a number and letters, since files that
    // begin with it are taken for temporary ones.
    ExpectMisfit(SharedNameMisfit(".kestrin-1-abcdefghij", std::nullopt),
                 "--shared must not begin with .kestrin-, which marks temporary files, not "
                 "'.kestrin-1-abcdefghij'");
}

}  // namespace
}  // namespace kestrin
