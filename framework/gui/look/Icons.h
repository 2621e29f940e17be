#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The editor's vector icons, drawn in their own units; buttons scale them to
    their image area. Plain geometry: no state, message thread or any other.

    Angles are radians clockwise from 12 o'clock, as juce::Path::addCentredArc
    takes them. Each drawable is filled with the given colour and has no
    stroke; the caller owns it (DrawableButton copies what it is given). */
namespace hvk
{
    /** A seven-tooth cog centred on (0, 0): tips on radius 10, roots on
        radius 7, tooth 0 pointing up, and a hole of diameter 8 in the middle
        (the path uses the even-odd rule). */
    juce::Path createGearPath();

    /** A cross from (0, 0) to (20, 20), bars 4 units thick. */
    std::unique_ptr<juce::DrawablePath> createCloseIcon (juce::Colour colour);

    /** A ring of radius 6 round (10, 10), open at the top, with a stem from
        the top into the middle. */
    std::unique_ptr<juce::DrawablePath> createPowerIcon (juce::Colour colour);

    /** A loudspeaker facing right, with two sound arcs, in a 20 by 20 box. */
    std::unique_ptr<juce::DrawablePath> createListenIcon (juce::Colour colour);

    /** A curved arrow turning back to the left (undo), drawn round (20, 20),
        or its mirror image about x = 20 turning right (redo) when `mirrored`. */
    std::unique_ptr<juce::DrawablePath> createUndoIcon (bool mirrored, juce::Colour colour);
} // namespace hvk
