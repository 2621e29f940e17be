/*
 * Implements PdfContext as a JUCE low-level graphics context that records drawing into a one-page
 * PDF through cairo. The constructor checks the path and size, then opens an AtomicFileWriter that
 * keeps any existing file. It creates a cairo PDF surface that streams into that writer, and any
 * failure leaves an inert context that draws nothing. Drawing calls turn JUCE paths, fills, images
 * and glyphs into cairo operations. A stack of State entries, kept level with cairo_save and
 * cairo_restore, holds what cairo does not: the fill, font, resampling quality, layer opacity and
 * the image masks of the clip. finish shows the page, closes the surface and commits the file
 * once, returning the same result on later calls.
 */
#include "platform/PdfContext.h"

#include "platform/AtomicFileWriter.h"
#include "platform/ScopedPdfSnapshot.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace hvk
{
    namespace
    {
        using SurfacePtr = std::shared_ptr<cairo_surface_t>;

        SurfacePtr adoptSurface (cairo_surface_t* surface)
        {
            // The shared pointer owns the one reference given to it and destroys the surface with
            // cairo's own call when the last copy goes.
            return SurfacePtr (surface, cairo_surface_destroy);
        }

        cairo_matrix_t toCairo (const juce::AffineTransform& t)
        {
            cairo_matrix_t m;
            // cairo_matrix_init takes xx, yx, xy, yy, x0, y0, which are JUCE's mat00, mat10,
            // mat01, mat11, mat02, mat12.
            cairo_matrix_init (&m, t.mat00, t.mat10, t.mat01, t.mat11, t.mat02, t.mat12);
            return m;
        }

        /** The image as a premultiplied 32-bit surface, which is JUCE's own ARGB
            layout; single-channel images become white of their alpha, as JUCE's
            software renderer draws them. */
        SurfacePtr surfaceFromImage (const juce::Image& image)
        {
            // Converting first means every source format, single-channel included, is read as ARGB
            // below.
            const auto argb = image.convertedToFormat (juce::Image::ARGB);
            const juce::Image::BitmapData pixels (argb, juce::Image::BitmapData::readOnly);

            auto surface = adoptSurface (cairo_image_surface_create (CAIRO_FORMAT_ARGB32, argb.getWidth(), argb.getHeight()));
            // cairo requires a flush before its pixel memory is written directly and a mark_dirty
            // afterwards.
            cairo_surface_flush (surface.get());

            auto* destination = cairo_image_surface_get_data (surface.get());
            const auto stride = cairo_image_surface_get_stride (surface.get());

            // Without pixel memory (an error surface) there is nothing to copy.
            if (destination == nullptr)
                return surface;

            for (int y = 0; y < argb.getHeight(); ++y)
            {
                auto* row = destination + y * stride;

                for (int x = 0; x < argb.getWidth(); ++x)
                {
                    // getNativeARGB gives the stored premultiplied pixel as a native 32-bit value,
                    // the same layout as cairo's ARGB32, so it is copied unchanged.
                    const auto value = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getNativeARGB();
                    std::memcpy (row + 4 * x, &value, sizeof (value));
                }
            }

            cairo_surface_mark_dirty (surface.get());
            return surface;
        }

        cairo_filter_t filterFor (juce::Graphics::ResamplingQuality quality)
        {
            switch (quality)
            {
                case juce::Graphics::lowResamplingQuality:
                    return CAIRO_FILTER_NEAREST;
                case juce::Graphics::highResamplingQuality:
                    return CAIRO_FILTER_BEST;
                case juce::Graphics::mediumResamplingQuality:
                default:
                    return CAIRO_FILTER_BILINEAR;
            }
        }

        /** Replaces cairo's current path with the path, transformed. cairo has no
            quadratic segments; each becomes the cubic that traces it exactly. */
        void setPath (cairo_t* cr, const juce::Path& path, const juce::AffineTransform& transform)
        {
            cairo_new_path (cr);
            juce::Point<float> current;

            for (juce::Path::Iterator element (path); element.next();)
            {
                // Points are transformed here, so cairo's own matrix is left as it is.
                auto point = [&transform] (float x, float y) {
                    transform.transformPoint (x, y);
                    return juce::Point<float> (x, y);
                };

                switch (element.elementType)
                {
                    case juce::Path::Iterator::startNewSubPath:
                        current = point (element.x1, element.y1);
                        cairo_move_to (cr, current.x, current.y);
                        break;

                    case juce::Path::Iterator::lineTo:
                        current = point (element.x1, element.y1);
                        cairo_line_to (cr, current.x, current.y);
                        break;

                    case juce::Path::Iterator::quadraticTo:
                    {
                        const auto control = point (element.x1, element.y1);
                        const auto end = point (element.x2, element.y2);
                        // Each cubic control lies two thirds of the way from an end point towards
                        // the quadratic's control: current (0,0), control (3,3) and end (6,0) give
                        // controls (2,2) and (4,2).
                        const auto c1 = current + (control - current) * (2.0f / 3.0f);
                        const auto c2 = end + (control - end) * (2.0f / 3.0f);
                        cairo_curve_to (cr, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
                        current = end;
                        break;
                    }

                    case juce::Path::Iterator::cubicTo:
                    {
                        const auto c1 = point (element.x1, element.y1);
                        const auto c2 = point (element.x2, element.y2);
                        current = point (element.x3, element.y3);
                        cairo_curve_to (cr, c1.x, c1.y, c2.x, c2.y, current.x, current.y);
                        break;
                    }

                    case juce::Path::Iterator::closePath:
                        cairo_close_path (cr);
                        break;
                }
            }

            // The fill rule belongs to cairo's state, not to the path, so it is set here for the
            // fill or clip that follows.
            cairo_set_fill_rule (cr, path.isUsingNonZeroWinding() ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        }

        cairo_pattern_t* createGradient (const juce::ColourGradient& gradient, float opacity)
        {
            // A radial gradient spreads from point1, reaching its last colour at the distance to
            // point2.
            auto* pattern = gradient.isRadial
                                ? cairo_pattern_create_radial (gradient.point1.x, gradient.point1.y, 0.0,
                                                               gradient.point1.x, gradient.point1.y,
                                                               gradient.point1.getDistanceFrom (gradient.point2))
                                : cairo_pattern_create_linear (gradient.point1.x, gradient.point1.y,
                                                               gradient.point2.x, gradient.point2.y);

            for (int i = 0; i < gradient.getNumColours(); ++i)
            {
                const auto colour = gradient.getColour (i);
                // The fill's opacity is folded into each stop's alpha.
                cairo_pattern_add_color_stop_rgba (pattern, gradient.getColourPosition (i),
                                                   colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                                                   colour.getFloatAlpha() * opacity);
            }

            // JUCE continues a gradient's end colours beyond its end points.
            cairo_pattern_set_extend (pattern, CAIRO_EXTEND_PAD);
            return pattern;
        }

        /** Sets the pattern's placement from the fill's transform, which maps
            pattern space to user space; cairo wants the inverse. */
        void placePattern (cairo_pattern_t* pattern, const juce::AffineTransform& fillTransform)
        {
            auto matrix = toCairo (fillTransform);

            // A transform that cannot be inverted leaves the pattern at its default placement.
            if (cairo_matrix_invert (&matrix) == CAIRO_STATUS_SUCCESS)
                cairo_pattern_set_matrix (pattern, &matrix);
        }

        /** A context that draws nothing: its clip is empty, so JUCE's painting
            skips everything and any drawing that still arrives lands nowhere. */
        cairo_t* createInertContext()
        {
            // Destroying the surface here drops only this reference; the context keeps it alive.
            auto* surface = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, 0, 0);
            auto* cr = cairo_create (surface);
            cairo_surface_destroy (surface);
            // A zero-size rectangle as the clip gives empty clip extents, so isClipEmpty reports
            // true.
            cairo_rectangle (cr, 0, 0, 0, 0);
            cairo_clip (cr);
            return cr;
        }

        //==============================================================================
        class CairoPdfContext final : public PdfContext
        {
        public:
            // begin runs in creationResult's initialiser, which comes after writer, surface, cr,
            // snapshot and states in declaration order, so all of them exist by then; a relative
            // path leaves target as the empty File, which begin rejects.
            CairoPdfContext (const juce::String& path, int width, int height)
                : target (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File())
                , creationResult (begin (width, height))
            {
                if (creationResult.failed())
                {
                    // The partial document is dropped and cr replaced, so all later drawing goes
                    // nowhere and finish returns the creation error.
                    abandonDocument();
                    replaceWithInertContext();
                }
            }

            ~CairoPdfContext() override
            {
                // By now finish, or a failed creation, has replaced cr with the inert context, so
                // only that one is destroyed here.
                finish();
                cairo_destroy (cr);
            }

            juce::Result getCreationResult() const override { return creationResult; }

            juce::Result finish() override
            {
                if (! finishResult.has_value())
                    finishResult = creationResult.wasOk() ? completeDocument() : creationResult;

                return *finishResult;
            }

            //==============================================================================
            bool isVectorDevice() const override { return true; }

            void setOrigin (juce::Point<int> origin) override
            {
                cairo_translate (cr, origin.x, origin.y);
            }

            void addTransform (const juce::AffineTransform& transform) override
            {
                const auto matrix = toCairo (transform);
                cairo_transform (cr, &matrix);
            }

            float getPhysicalPixelScaleFactor() override
            {
                cairo_matrix_t m;
                cairo_get_matrix (cr, &m);
                // The square root of the determinant's magnitude, a scale of area: scaling x by 2
                // and y by 8 gives sqrt(16) = 4.
                return (float) std::sqrt (std::abs (m.xx * m.yy - m.xy * m.yx));
            }

            bool clipToRectangle (const juce::Rectangle<int>& area) override
            {
                cairo_new_path (cr);
                cairo_rectangle (cr, area.getX(), area.getY(), area.getWidth(), area.getHeight());
                cairo_clip (cr);
                // cairo_clip intersects with the existing clip, so the clip only shrinks until
                // restoreState.
                return ! isClipEmpty();
            }

            bool clipToRectangleList (const juce::RectangleList<int>& areas) override
            {
                cairo_new_path (cr);

                for (const auto& area : areas)
                    cairo_rectangle (cr, area.getX(), area.getY(), area.getWidth(), area.getHeight());

                // The winding rule unites overlapping rectangles instead of letting them cancel.
                cairo_set_fill_rule (cr, CAIRO_FILL_RULE_WINDING);
                cairo_clip (cr);
                return ! isClipEmpty();
            }

            void excludeClipRectangle (const juce::Rectangle<int>& area) override
            {
                // The clip's bounds with the area cut out, by the even-odd rule.
                const auto bounds = getClipBounds().expanded (1);
                // The outer rectangle, one pixel beyond the clip's bounds, keeps everything still
                // visible; by the even-odd rule the part inside the area counts twice and drops
                // out.
                cairo_new_path (cr);
                cairo_rectangle (cr, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
                cairo_rectangle (cr, area.getX(), area.getY(), area.getWidth(), area.getHeight());
                cairo_set_fill_rule (cr, CAIRO_FILL_RULE_EVEN_ODD);
                cairo_clip (cr);
            }

            void clipToPath (const juce::Path& path, const juce::AffineTransform& transform) override
            {
                setPath (cr, path, transform);
                cairo_clip (cr);
            }

            void clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& transform) override
            {
                // cairo clips only to shapes; the image's alpha is applied as a
                // mask to everything drawn while this clip is in force.
                juce::Path imageArea;
                imageArea.addRectangle (image.getBounds());
                // The shape clip to the image's rectangle comes first, so nothing outside the
                // image survives.
                clipToPath (imageArea, transform);

                cairo_matrix_t current;
                cairo_get_matrix (cr, &current);
                const auto imageToUser = toCairo (transform);
                ImageMask mask { surfaceFromImage (image), {} };
                // The mask is kept in device space (image to user, then user to device), so later
                // transforms do not move it.
                cairo_matrix_multiply (&mask.imageToDevice, &imageToUser, &current);
                // Masks belong to the current State, so restoreState drops them along with the
                // rest of the clip.
                state().masks.push_back (std::move (mask));
            }

            bool clipRegionIntersects (const juce::Rectangle<int>& area) override
            {
                return getClipBounds().intersects (area);
            }

            juce::Rectangle<int> getClipBounds() const override
            {
                double x1, y1, x2, y2;
                cairo_clip_extents (cr, &x1, &y1, &x2, &y2);
                // Rounded outwards to whole pixels; an empty clip gives an empty rectangle.
                return juce::Rectangle<double>::leftTopRightBottom (x1, y1, x2, y2).getSmallestIntegerContainer();
            }

            bool isClipEmpty() const override
            {
                return getClipBounds().isEmpty();
            }

            void saveState() override
            {
                // The top State is copied, masks included, so a nested state inherits the clip's
                // masks and the stack stays as deep as cairo's saves.
                states.push_back (states.back());
                cairo_save (cr);
            }

            void restoreState() override
            {
                // The base state is never popped: restoring more than was saved is ignored, which
                // keeps cairo's saves balanced.
                if (states.size() > 1)
                {
                    states.pop_back();
                    cairo_restore (cr);
                }
            }

            void beginTransparencyLayer (float opacity) override
            {
                // saveState comes first, so the matching end undoes the layer's opacity along with
                // cairo's group.
                saveState();
                state().layerOpacity = opacity;
                // Drawing from here goes into an offscreen group that is composited once, with the
                // opacity, at the end.
                cairo_push_group (cr);
            }

            void endTransparencyLayer() override
            {
                // With nothing saved there can be no open group, and the call is ignored.
                if (states.size() < 2)
                    return;

                // Read before restoreState pops the state that holds it.
                const auto opacity = state().layerOpacity;
                cairo_pop_group_to_source (cr);
                cairo_paint_with_alpha (cr, opacity);
                restoreState();
            }

            //==============================================================================
            void setFill (const juce::FillType& fill) override { state().fill = fill; }
            // Only the fill's opacity changes; its colour, gradient or image stays.
            void setOpacity (float opacity) override { state().fill.setOpacity (opacity); }
            void setInterpolationQuality (juce::Graphics::ResamplingQuality quality) override { state().quality = quality; }

            void fillRect (const juce::Rectangle<int>& area, bool replaceExistingContents) override
            {
                juce::Path path;
                path.addRectangle (area);

                // Ordinary fills go through fillPath, so masks and the kind of fill apply.
                if (! replaceExistingContents)
                    return fillPath (path, {});

                cairo_save (cr);
                // SOURCE replaces what lies under the rectangle instead of blending over it; the
                // save and restore confine the operator to this fill.
                cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
                fillPath (path, {});
                cairo_restore (cr);
            }

            void fillRect (const juce::Rectangle<float>& area) override
            {
                juce::Path path;
                path.addRectangle (area);
                fillPath (path, {});
            }

            void fillRectList (const juce::RectangleList<float>& areas) override
            {
                fillPath (areas.toPath(), {});
            }

            void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
            {
                // An invisible fill or an empty path sends nothing to cairo.
                if (state().fill.isInvisible() || path.isEmpty())
                    return;

                drawMasked ([&] {
                    setPath (cr, path, transform);
                    fillCurrentPath();
                });
            }

            void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override
            {
                // JUCE draws images with the alpha of the current fill colour.
                const auto opacity = state().fill.colour.getFloatAlpha();

                // An invalid image or a fully transparent colour draws nothing.
                if (! image.isValid() || opacity <= 0.0f)
                    return;

                const auto source = surfaceFromImage (image);

                drawMasked ([&] {
                    cairo_save (cr);
                    // The image's transform is applied inside the save, so the restore undoes it.
                    addTransform (transform);
                    cairo_set_source_surface (cr, source.get(), 0, 0);
                    cairo_pattern_set_filter (cairo_get_source (cr), filterFor (state().quality));
                    // PAD keeps the filter from sampling transparency beyond the image's edges;
                    // the clip to the image rectangle stops the padded colours from spreading.
                    cairo_pattern_set_extend (cairo_get_source (cr), CAIRO_EXTEND_PAD);
                    cairo_new_path (cr);
                    cairo_rectangle (cr, 0, 0, image.getWidth(), image.getHeight());
                    cairo_clip (cr);
                    cairo_paint_with_alpha (cr, opacity);
                    cairo_restore (cr);
                });
            }

            void drawLine (const juce::Line<float>& line) override
            {
                juce::Path path;
                // A segment one unit thick, filled as a shape with the current fill.
                path.addLineSegment (line, 1.0f);
                fillPath (path, {});
            }

            void setFont (const juce::Font& font) override { state().font = font; }
            const juce::Font& getFont() override { return state().font; }

            void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
            {
                const auto& font = state().font;
                juce::Path outline;
                // The outline comes in units of the font's height; the scale below makes it
                // pixels, with the horizontal scale on x only, before the glyph's own transform.
                // Height 12 with horizontal scale 0.5 scales by 6 across and 12 down.
                font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);

                const auto height = font.getHeight();
                fillPath (outline, juce::AffineTransform::scale (height * font.getHorizontalScale(), height).followedBy (transform));
            }

        private:
            struct ImageMask
            {
                SurfacePtr alpha;
                cairo_matrix_t imageToDevice;
            };

            /** What JUCE keeps per saved state besides cairo's own transform and clip. */
            struct State
            {
                juce::FillType fill;
                juce::Font font;
                juce::Graphics::ResamplingQuality quality = juce::Graphics::mediumResamplingQuality;
                std::vector<ImageMask> masks;
                float layerOpacity = 1.0f;
            };

            juce::File target;
            std::unique_ptr<platform::AtomicFileWriter> writer;
            cairo_surface_t* surface = nullptr;
            cairo_t* cr = nullptr;
            std::optional<ScopedPdfSnapshot> snapshot;
            // Starts with the base State, which restoreState never removes.
            std::vector<State> states { State() };
            juce::Result creationResult;
            // Empty until finish first runs, then the result every later call returns.
            std::optional<juce::Result> finishResult;

            State& state() { return states.back(); }

            // cairo calls this with each chunk of PDF bytes; a failed write becomes a cairo write
            // error, which stops the surface.
            static cairo_status_t writeToStream (void* closure, const unsigned char* data, unsigned int length)
            {
                auto& output = *static_cast<platform::AtomicFileWriter*> (closure);
                return output.write (data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
            }

            juce::Result begin (int width, int height)
            {
                if (target == juce::File())
                    return juce::Result::fail ("A PDF snapshot needs an absolute path");

                if (width <= 0 || height <= 0)
                    return juce::Result::fail ("A PDF page needs a positive size");

                // An existing file fails at once, before anything is created.
                if (target.exists())
                    return juce::Result::fail ("There is already a file at " + target.getFullPathName());

                // A snapshot never replaces a file, not even one that appears while it is written.
                writer = std::make_unique<platform::AtomicFileWriter> (target, platform::AtomicFileWriter::ExistingTarget::keep);

                if (const auto opened = writer->getStatus(); opened.failed())
                    return opened;

                // The stream callback gets the writer as its closure, so the writer must outlive
                // the surface; abandonDocument closes the surface first.
                surface = cairo_pdf_surface_create_for_stream (&writeToStream, writer.get(), width, height);
                cr = cairo_create (surface);

                // cairo reports a failed surface through the context made from it, so one check
                // covers both.
                if (cairo_status (cr) != CAIRO_STATUS_SUCCESS)
                    return juce::Result::fail (juce::String ("Cannot begin the PDF document: ") + cairo_status_to_string (cairo_status (cr)));

                cairo_rectangle (cr, 0, 0, width, height);
                // Clipping to the page makes getClipBounds start as the page rectangle.
                cairo_clip (cr);
                snapshot.emplace();
                return juce::Result::ok();
            }

            juce::Result completeDocument()
            {
                // Emits the only page; the drawing status is read before the context is swapped.
                cairo_show_page (cr);
                const auto drawingStatus = cairo_status (cr);
                // From here on drawing goes nowhere, so a late paint cannot reach a finished
                // surface.
                replaceWithInertContext();

                // Finishing flushes the rest of the PDF through writeToStream, and its status
                // shows whether any write failed.
                cairo_surface_finish (surface);
                const auto writingStatus = cairo_surface_status (surface);

                auto result = juce::Result::ok();

                // A failed writer is reported first, then cairo's drawing, then its writing, then
                // a file that appeared meanwhile; only when all pass is the file committed.
                if (writer->getStatus().failed())
                    result = writer->getStatus();
                else if (drawingStatus != CAIRO_STATUS_SUCCESS || writingStatus != CAIRO_STATUS_SUCCESS)
                    result = juce::Result::fail (juce::String ("Cannot write the PDF document: ")
                                                 + cairo_status_to_string (drawingStatus != CAIRO_STATUS_SUCCESS ? drawingStatus : writingStatus));
                else if (target.exists())
                    result = juce::Result::fail ("A file appeared at " + target.getFullPathName() + " while the snapshot was written");
                else
                    result = writer->commit();

                // Runs in every case, so the surface and writer are closed whether or not the
                // commit happened.
                abandonDocument();
                return result;
            }

            /** From here on the context draws nothing. */
            void replaceWithInertContext()
            {
                cairo_destroy (cr);
                cr = createInertContext();
            }

            /** Closes everything the document holds; the temporary file goes with it. */
            void abandonDocument()
            {
                if (surface != nullptr)
                {
                    // Finished before it is destroyed, so cairo stops writing through the writer
                    // before the writer is reset.
                    cairo_surface_finish (surface);
                    cairo_surface_destroy (surface);
                    surface = nullptr;
                }

                writer.reset();
                snapshot.reset();
            }

            /** Runs the drawing so that every image mask of the current clip is
                applied to it: each mask needs a group of its own, whose alpha it
                multiplies. */
            template <typename Draw>
            void drawMasked (Draw&& draw)
            {
                const auto masks = state().masks;

                // One group per mask; the drawing lands in the innermost.
                for (size_t i = 0; i < masks.size(); ++i)
                    cairo_push_group (cr);

                draw();

                // Innermost first: each pop makes the group drawn so far the source, and masking
                // paints it into the next outer group through that mask's alpha, so every mask
                // multiplies in; with no masks, draw() paints directly.
                for (auto mask = masks.rbegin(); mask != masks.rend(); ++mask)
                {
                    cairo_pop_group_to_source (cr);
                    cairo_save (cr);
                    // The mask's matrix already maps to the device, so it replaces the current
                    // matrix, and the restore brings back the drawing transform.
                    cairo_set_matrix (cr, &mask->imageToDevice);
                    cairo_mask_surface (cr, mask->alpha.get(), 0, 0);
                    cairo_restore (cr);
                }
            }

            void fillCurrentPath()
            {
                const auto& fill = state().fill;

                if (fill.isColour())
                {
                    const auto colour = fill.colour;
                    cairo_set_source_rgba (cr, colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha());
                    cairo_fill (cr);
                }
                else if (fill.isGradient())
                {
                    auto* pattern = createGradient (*fill.gradient, fill.getOpacity());
                    placePattern (pattern, fill.transform);
                    cairo_set_source (cr, pattern);
                    // cairo_set_source takes its own reference, so the pattern can be released at
                    // once.
                    cairo_pattern_destroy (pattern);
                    cairo_fill (cr);
                }
                else if (fill.isTiledImage())
                {
                    // A tiled image has no colour to carry the fill's opacity,
                    // so the shape clips a paint that does.
                    const auto tile = surfaceFromImage (fill.image);
                    auto* pattern = cairo_pattern_create_for_surface (tile.get());
                    cairo_pattern_set_extend (pattern, CAIRO_EXTEND_REPEAT);
                    cairo_pattern_set_filter (pattern, filterFor (state().quality));
                    placePattern (pattern, fill.transform);

                    cairo_save (cr);
                    // The current path becomes a clip, so the paint covers only the shape.
                    cairo_clip (cr);
                    cairo_set_source (cr, pattern);
                    cairo_paint_with_alpha (cr, fill.getOpacity());
                    cairo_restore (cr);
                    cairo_pattern_destroy (pattern);
                }
            }
        };
    } // namespace

    std::unique_ptr<PdfContext> createPdfContext (const juce::String& path, int width, int height)
    {
        // Always returns a context; a failure shows in getCreationResult and finish, never as
        // null.
        return std::make_unique<CairoPdfContext> (path, width, height);
    }
} // namespace hvk
