#pragma once

// Control ids of the main window, shared with the tests that drive it.
namespace car_editor {

enum class MainControl : int {
    ErrorPanel = 100,
    WarningFrame,
    WarningPicture,
    ErrorMessage,
    SettingsPanel,
    CommentLabel,
    EngineSizeLabel,
    PowerLabel,
    TorqueLabel,
    PowerbandLabel,
    DriveTrainLabel,
    TurboLabel,
    EngineLabel,
    EngineSizeBox,
    PowerBox,
    TorqueBox,
    PowerbandBox,
    ApplyButton,
    SaveButton,
    LoadButton,
    CommentBox,
    DriveTrainList,
    TurboBox,
    EngineLayoutList,
    CylinderList,
    RimEditorButton,
    FindAddressesButton,
    StockButton,
};

} // namespace car_editor
