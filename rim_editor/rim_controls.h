#pragma once

// Control ids of the rim editor window, shared with the tests that drive it.
namespace rim_editor {

enum RimControl : int {
    frame_Settings = 200,
    cmd_Apply,
    cmd_Save,
    cmd_Load,
    Opt1 = 300,      // Opt1(i) is Opt1 + i
    lbl_Val = 400,   // lbl_Val(i) is lbl_Val + i
    RowCaption = 500 // the caption label of row n is RowCaption + n
};

} // namespace rim_editor
