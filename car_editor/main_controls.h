#pragma once

// Control ids of the main window, shared with the tests that drive it.
namespace car_editor {

enum MainControl : int {
    frame_Error = 100,
    Picture1,
    Image1,
    lbl_Error,
    frame_Settings,
    Label1,
    Label2,
    Label3,
    Label4,
    Label5,
    Label6,
    Label7,
    Label8,
    txt_Engine,
    txt_HP,
    txt_Torque,
    txt_Powerband,
    cmd_Apply,
    cmd_Save,
    cmd_Load,
    txt_Comment,
    cmb_DriveTrain,
    check_Turbo,
    cmb_Engine,
    cmb_Cylinder,
    cmd_Editor,
};

} // namespace car_editor
