// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace kestrin::ui {

enum class ControlKind {
    GroupBox,
    StaticLeft,
    StaticRight,
    StaticCentred,
    Icon,
    PushButton,
    DefaultPushButton,
    EditBox,
    AutoRadio,
    AutoCheckBox,
};

// The styles of a control that the program relies on.
enum ControlStyle : unsigned {
    kNoStyle = 0,
    kTabStop = 1u << 0,
    // Starts a group; every static text carries it, which is what closes a radio group.
    kGroup = 1u << 1,
    kDisabled = 1u << 2,
    // The caption wraps onto further lines where one line cannot hold it.
    kMultiline = 1u << 3,
    kBorder = 1u << 4,
    kAutoHorizontalScroll = 1u << 5,
};

// A rectangle in dialog units.
struct DialogUnitRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline constexpr int kUnaddressed = -1;

struct ControlTemplate {
    int number = kUnaddressed;
    ControlKind kind = ControlKind::StaticLeft;
    std::string_view caption;
    DialogUnitRect rect;
    unsigned styles = kNoStyle;

    bool Has(ControlStyle style) const { return (styles & style) != 0; }
};

struct DialogTemplate {
    int number = 0;
    std::string_view title;
    std::string_view fontFace;
    int fontPointSize = 0;
    // Client area in dialog units.
    int width = 0;
    int height = 0;
    // Template order: the creation order, the tab order and the order in which
    // radio groups are formed.
    std::span<const ControlTemplate> controls;
};

const DialogTemplate& MainDialogTemplate();
const DialogTemplate& AboutBoxTemplate();

// The radio groups as the group flags form them: a group runs from a control
// carrying kGroup up to the next one; only its radios exclude each other.
std::vector<std::vector<int>> RadioGroupsOf(const DialogTemplate& dialog);

// The top, in dialog units, of the line on which control `index` stands. The
// template sets a text a unit higher than the texts beside it (a number and
// its unit); drawn from the tops of their controls they would stand on two
// baselines. One-line static texts whose tops lie within a unit of each other
// (or of another such text) stand on the line of the lowest of them; every
// other control stands at its own top.
int TextLineTop(const DialogTemplate& dialog, std::size_t index);

}  // namespace kestrin::ui
