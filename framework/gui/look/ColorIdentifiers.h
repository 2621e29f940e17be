/*
 * Names the colour keys that ColorScheme's default palette registers, in the same order as that
 * palette, plus widgetrail, which the palette leaves to scheme files. A key's text is what
 * getColor looks up and what a scheme file's `id` attribute must match. Changing a text therefore
 * leaves scheme files and products that use the old text unmatched.
 */
#pragma once

#include "core/StaticIdentifier.h"

/** The framework's colour identifiers: the keys of an editor's colour scheme
    (hvk::ColorScheme), which scheme files name in their `id` attributes.
    Each key's text is the key itself. */
namespace hvk::colorid
{
    // Because each key is declared inline, it is one object in the whole program. The palette's
    // DefaultColor entries hold references to these objects. The five background keys default from
    // grey 0xFF808080 at bottommost up to white at topmost.
    inline const StaticIdentifier backgroundbottommost { "backgroundbottommost" };
    inline const StaticIdentifier backgroundbottom { "backgroundbottom" };
    inline const StaticIdentifier backgroundmiddle { "backgroundmiddle" };
    inline const StaticIdentifier backgroundtop { "backgroundtop" };
    inline const StaticIdentifier backgroundtopmost { "backgroundtopmost" };
    // textmain and buttoncontent share the default 0xFF141414 but stay separate keys, so a scheme
    // file can give them different colours.
    inline const StaticIdentifier textmain { "textmain" };
    inline const StaticIdentifier texttitle { "texttitle" };
    inline const StaticIdentifier buttoncontent { "buttoncontent" };
    // By default the display ruler is black at alpha 0xAA over a white display background.
    inline const StaticIdentifier dispbackground { "dispbackground" };
    inline const StaticIdentifier dispruler { "dispruler" };
    inline const StaticIdentifier dispsignal { "dispsignal" };
    inline const StaticIdentifier disphinttext { "disphinttext" };
    inline const StaticIdentifier invaliddata { "invaliddata" };
    inline const StaticIdentifier handle { "handle" };
    inline const StaticIdentifier bandwidthfill { "bandwidthfill" };
    inline const StaticIdentifier bandwithfilldisabled { "bandwithfilldisabled" }; // spelt so in scheme files
    inline const StaticIdentifier scrollbarrail { "scrollbarrail" };
    inline const StaticIdentifier scrollbarhandle { "scrollbarhandle" };
    inline const StaticIdentifier scrollbarhandleselected { "scrollbarhandleselected" };
    inline const StaticIdentifier scrollbarinternal { "scrollbarinternal" };
    inline const StaticIdentifier mouseguidebackground { "mouseguidebackground" };
    inline const StaticIdentifier mouseguideforeground { "mouseguideforeground" };
    inline const StaticIdentifier dispzebrastripe { "dispzebrastripe" };
    // selectionmain and selectionglow are the palette's only defaults given in Okhsl: hue 68,
    // saturation 100 and lightness 76, with alpha 255 and 89. The glow is the same colour at about
    // a third of full opacity, and ColorScheme keeps both Okhsl values in okhslColors.
    inline const StaticIdentifier selectionmain { "selectionmain" };
    inline const StaticIdentifier selectionglow { "selectionglow" };
    inline const StaticIdentifier selectiondisabled { "selectiondisabled" };
    inline const StaticIdentifier selectionlist { "selectionlist" };
    inline const StaticIdentifier calloutoutline { "calloutoutline" };
    inline const StaticIdentifier sliderhandlearea { "sliderhandlearea" };
    inline const StaticIdentifier displaydragrect { "displaydragrect" };
    inline const StaticIdentifier displaydragrectframe { "displaydragrectframe" };
    // popupbackground, presetbackground and dispbackground all default to white, yet each is its
    // own key.
    inline const StaticIdentifier popupbackground { "popupbackground" };
    inline const StaticIdentifier popuptext { "popuptext" };
    inline const StaticIdentifier presettext { "presettext" };
    inline const StaticIdentifier presetbackground { "presetbackground" };
    inline const StaticIdentifier tooltiptext { "tooltiptext" };
    inline const StaticIdentifier tooltipbackground { "tooltipbackground" };
    inline const StaticIdentifier thresholdflag { "thresholdflag" };
    inline const StaticIdentifier thresholdtext { "thresholdtext" };
    inline const StaticIdentifier xfadearea { "xfadearea" };
    inline const StaticIdentifier dynamiclevellines { "dynamiclevellines" };
    inline const StaticIdentifier outsidethresholdarea { "outsidethresholdarea" };
    inline const StaticIdentifier hysteresisarea { "hysteresisarea" };
    inline const StaticIdentifier hysteresistext { "hysteresistext" };
    inline const StaticIdentifier triggerfill { "triggerfill" };
    inline const StaticIdentifier waveformfill { "waveformfill" };
    inline const StaticIdentifier waveformfillinactive { "waveformfillinactive" };
    inline const StaticIdentifier waveformbackgroundinactive { "waveformbackgroundinactive" };
    inline const StaticIdentifier waveformfadefill { "waveformfadefill" };
    inline const StaticIdentifier fftpre { "fftpre" };
    inline const StaticIdentifier fftpost { "fftpost" };
    inline const StaticIdentifier triggersignal { "triggersignal" };
    // filtersum is the palette's last entry. A key added here gets no default until the palette
    // lists it too; until then getColor gives its fallback or 0, as for widgetrail.
    inline const StaticIdentifier filtersum { "filtersum" };

    // Registered by no default: 0 unless a scheme file sets it, so knobs fall
    // back to backgroundbottom for their rail.
    inline const StaticIdentifier widgetrail { "widgetrail" };
} // namespace hvk::colorid
