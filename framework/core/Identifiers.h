#pragma once

#include "core/StaticIdentifier.h"

/** The framework's vocabulary of data-tree keys (node types and property
    names). Every key's text is the key itself, all lower case. */
namespace hvk::id
{
    // Nodes
    inline const StaticIdentifier plugindata { "plugindata" };
    inline const StaticIdentifier params { "params" };
    inline const StaticIdentifier eq { "eq" };
    inline const StaticIdentifier globalparams { "globalparams" };
    inline const StaticIdentifier guievents { "guievents" };

    // Events posted into guievents, and their property
    inline const StaticIdentifier loadprogram { "loadprogram" };
    inline const StaticIdentifier exportprogram { "exportprogram" };
    inline const StaticIdentifier filepath { "filepath" };
    inline const StaticIdentifier error { "error" }; // why an event failed; set by the processor

    // Per-instance values in params
    inline const StaticIdentifier bypass { "bypass" };
    inline const StaticIdentifier gain { "gain" };
    inline const StaticIdentifier samplerate { "samplerate" };
    inline const StaticIdentifier wrappertype { "wrappertype" };
    inline const StaticIdentifier numinch { "numinch" };
    inline const StaticIdentifier numoutch { "numoutch" };
    inline const StaticIdentifier editorsopen { "editorsopen" };
    inline const StaticIdentifier timestamp { "timestamp" };
    inline const StaticIdentifier progname { "progname" };
    inline const StaticIdentifier presetdesc { "presetdesc" };
    inline const StaticIdentifier presetundotimestamp { "presetundotimestamp" };
    inline const StaticIdentifier guiscaleinst { "guiscaleinst" };

    // Analyzer display blob
    inline const StaticIdentifier vd { "vd" };

    // Saved-state header
    inline const StaticIdentifier magic { "magic" };
    inline const StaticIdentifier version { "version" };
    inline const StaticIdentifier pluginversion { "pluginversion" };

    // Global settings keys
    inline const StaticIdentifier tooltips { "tooltips" };
    inline const StaticIdentifier guiscale { "guiscale" };
    inline const StaticIdentifier tuning { "tuning" };
    inline const StaticIdentifier guirate { "guirate" };
    inline const StaticIdentifier guicolorscheme { "guicolorscheme" };
    inline const StaticIdentifier cycleallpresets { "cycleallpresets" };
    inline const StaticIdentifier initpresetcreated { "initpresetcreated" };
    inline const StaticIdentifier lastexportfolder { "lastexportfolder" };

    // Component property (not a tree property): the host-parameter index a control edits
    inline const StaticIdentifier parameterid { "parameterid" };
} // namespace hvk::id
