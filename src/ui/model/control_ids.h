// SPDX-License-Identifier: MIT
#pragma once

// Numbers of the main dialog's addressable controls. Handlers read and set
// controls by these numbers only.
namespace kestrin::ids {

// Gives each dialog, string, menu command and control the fixed number that ties it to the code
// using it. Dispatch picks a click's handler by control number and stops at the first match, so
// two buttons sharing one number would both run the same handler.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_MAIN_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDM_ABOUTBOX = 0x0010;

inline constexpr int IDOK = 1;
inline constexpr int IDC_LOAD = 1000;
inline constexpr int IDC_NAME = 1001;
inline constexpr int IDC_WIDTH_TEXT = 1002;
inline constexpr int IDC_HEIGHT_TEXT = 1003;
// Depth radios do not form one range: 1006 to 1008 between them belong to other controls, so list
// them by name instead of looping.
inline constexpr int IDC_DEPTH15 = 1004;
inline constexpr int IDC_DEPTH8 = 1005;
inline constexpr int IDC_OUT_C = 1006;
inline constexpr int IDC_OUTPUT = 1007;
inline constexpr int IDC_DEPTH_TEXT = 1008;
inline constexpr int IDC_DEPTH4 = 1010;
inline constexpr int IDC_DEPTH2 = 1011;
inline constexpr int IDC_DEPTH1 = 1012;
inline constexpr int IDC_OUT_BIN = 1013;
inline constexpr int IDC_OUT_PACKED = 1014;
inline constexpr int IDC_SPRITE = 1015;
inline constexpr int IDC_BACKGROUND = 1016;
inline constexpr int IDC_QUIT = 1017;
inline constexpr int IDC_TRANSPARENT = 1026;
inline constexpr int IDC_TRANS_TEXT = 1029;
inline constexpr int IDC_TRUECOLOR = 1030;

}  // namespace kestrin::ids
