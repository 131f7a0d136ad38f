// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <variant>

namespace kestrin::ui {

enum class MessageKind {
    // A system-menu command: `commandId` and `parameter`.
    SysCommand,
    Paint,
    // A click on the button `controlNumber`.
    ButtonClicked,
};

struct Message {
    MessageKind kind = MessageKind::Paint;
    int controlNumber = 0;
    unsigned commandId = 0;
    std::intptr_t parameter = 0;
};

// One row of a dialog class's message map: which message (and for a click,
// which control) goes to which handler.
template <class Dialog>
struct MessageMapEntry {
    using PlainHandler = void (Dialog::*)();
    using SysCommandHandler = void (Dialog::*)(unsigned, std::intptr_t);

    MessageKind kind;
    int controlNumber;
    std::variant<PlainHandler, SysCommandHandler> handler;
};

// Runs the first entry that matches; false when none does, so the message
// falls through to the base dialog.
template <class Dialog>
bool DispatchThrough(std::span<const MessageMapEntry<Dialog>> map, Dialog& dialog,
                     const Message& message) {
    for (const MessageMapEntry<Dialog>& entry : map) {
        if (entry.kind != message.kind) continue;
        if (message.kind == MessageKind::ButtonClicked &&
            entry.controlNumber != message.controlNumber)
            continue;
        if (const auto* plain =
                std::get_if<typename MessageMapEntry<Dialog>::PlainHandler>(&entry.handler)) {
            (dialog.*(*plain))();
        } else {
            const auto sysCommand =
                std::get<typename MessageMapEntry<Dialog>::SysCommandHandler>(entry.handler);
            (dialog.*sysCommand)(message.commandId, message.parameter);
        }
        return true;
    }
    return false;
}

}  // namespace kestrin::ui
