#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The round markers and outlines of graph handles. Plain geometry and
    drawing on a given context: no state, message thread only where a
    juce::Graphics is involved.

    Angles are radians clockwise from 12 o'clock, as juce::Path::addCentredArc
    takes them. */
namespace hvk
{
    /** Appends one closed rounded rectangle at (x, y) of the given size whose
        corners are cubic curves of the given corner width and height. Its
        control points sit a little nearer the corner than JUCE's own rounded
        rectangles put them, so two nested boxes form an even ring. */
    void addRoundedBox (juce::Path& path, float x, float y, float width, float height,
                        float cornerWidth, float cornerHeight);

    /** Draws a handle: a disc in `fillColour` (skipped when it is fully
        transparent), a ring `lineThickness` wide centred on the disc's edge,
        and, when the radius is above 2, the label centred on the disc. Ring
        and label use g's current colour, which is left unchanged.

        A line thicker than the disc's diameter closes the ring into a solid
        disc of radius + lineThickness / 2. */
    void drawHandleDisc (juce::Graphics& g, const juce::String& label, juce::Colour fillColour,
                         juce::Point<float> centre, float radius, float lineThickness);

    /** The label of a handle disc as glyph outlines, centred on `centre`
        (nudged for the digits whose shapes look off centre), sized for the
        disc's radius. */
    juce::Path createHandleLabelPath (const juce::String& label, juce::Point<float> centre, float radius);

    /** The outline drawn round a handle.

        @param pivot   set to the point the outline turns about: `centre`,
                       except for the curved bar, whose pivot lies out along
                       `angle`
        @param shape   0 ≤ shape < 2: a curved bar on the side that `angle`
                       points to (nearer the centre as shape grows);
                       2 ≤ shape < 3: a circle; 3 and above: a rounded
                       square. Limited to 0..3.
        @param size    grows the outline; 0 or less gives the bar flat ends */
    juce::Path createHandleOutline (juce::Point<float>& pivot, juce::Point<float> centre,
                                    float shape, float angle, float size);
} // namespace hvk
