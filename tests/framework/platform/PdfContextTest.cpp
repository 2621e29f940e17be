/*
 * Tests hvk::createPdfContext. A fixture component paints one of each drawing feature through the
 * context, and the file is checked with pdfinfo. After pdftoppm rasterises it, it is compared with
 * JUCE's software render of the same component. writePdf shows the order of calls: check
 * getCreationResult, paint through a juce::Graphics that is destroyed, then call finish().
 * hvk::isPdfBeingWritten is a mark that must hold while a context is open and be clear after
 * finish, failed creation, a full disk, or destruction of an unfinished context. After a failure,
 * no file or temporary file may remain, and an earlier file at the target stays as it was.
 */
#include "gui/look/EmbeddedTypefaces.h"
#include "platform/PdfContext.h"
#include "platform/ScopedPdfSnapshot.h"
#include "support/FullDisk.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    using Face = hvk::EmbeddedTypefaces::Face;

    /** Draws one of everything the PDF context must carry: both winding rules,
        strokes, gradients, an image, clips of each kind, a transparency layer,
        a rotation and text in both embedded faces. */
    class Fixture : public juce::Component
    {
    public:
        // The size in points becomes the page size, 320 × 200; textArea is the region the
        // sharpness test compares.
        static constexpr int width = 320;
        static constexpr int height = 200;
        static inline const juce::Rectangle<int> textArea { 8, 152, 304, 44 };

        Fixture()
        {
            setSize (width, height);
            setOpaque (true);
        }

        void paint (juce::Graphics& g) override
        {
            // Every pixel is filled because the component is opaque and both renders are compared
            // over the whole page.
            g.fillAll (juce::Colour (0xfff4efe6));

            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a6f97), 10.0f, 0.0f, juce::Colour (0xffe9c46a), 150.0f, 0.0f, false));
            g.fillRect (10, 10, 140, 30);
            // The last argument true makes this gradient radial, centred at 250,40, while the one
            // above is linear.
            g.setGradientFill (juce::ColourGradient (juce::Colours::white, 250.0f, 40.0f, juce::Colour (0xff9b2226), 285.0f, 40.0f, true));
            g.fillEllipse (215.0f, 8.0f, 70.0f, 64.0f);

            // The same two nested squares: a hole by the even-odd rule, none
            // by the non-zero rule (both squares turn the same way).
            for (auto [x, nonZero] : { std::pair { 10.0f, false }, std::pair { 80.0f, true } })
            {
                juce::Path squares;
                squares.addRectangle (x, 50.0f, 60.0f, 60.0f);
                squares.addRectangle (x + 15.0f, 65.0f, 30.0f, 30.0f);
                squares.setUsingNonZeroWinding (nonZero);
                g.setColour (juce::Colour (0xff264653));
                g.fillPath (squares);
            }

            g.setColour (juce::Colour (0xffe76f51));
            g.drawRoundedRectangle (152.0f, 52.0f, 54.0f, 54.0f, 8.0f, 3.0f);

            {
                // A path clip with a rectangle cut out of it.
                juce::Graphics::ScopedSaveState saved (g);
                juce::Path ellipse;
                ellipse.addEllipse (220.0f, 80.0f, 90.0f, 60.0f);
                // The clip becomes the ellipse minus a square, so the fill shows as an ellipse
                // with a hole; ScopedSaveState restores the clip at the end of the block.
                g.reduceClipRegion (ellipse);
                g.excludeClipRegion ({ 253, 98, 24, 24 });
                g.setColour (juce::Colour (0xff2a9d8f));
                g.fillRect (200, 70, 120, 80);
            }

            // Two overlapping opaque squares in a half-transparent layer: their
            // overlap is no darker than either.
            g.beginTransparencyLayer (0.5f);
            g.setColour (juce::Colour (0xff6a040f));
            g.fillRect (10, 115, 40, 30);
            g.fillRect (30, 125, 40, 25);
            g.endTransparencyLayer();

            // Low resampling quality scales the 4 × 4 checker to 40 × 40, so each image pixel
            // covers a 10 × 10 block.
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImage (makeChecker(), juce::Rectangle<float> (80.0f, 112.0f, 40.0f, 40.0f));

            {
                // An image-alpha clip: the fill shows through a soft disc.
                juce::Graphics::ScopedSaveState saved (g);
                // The soft disc's alpha, placed at 130,110, masks the fill that covers the same 40
                // × 40 square.
                g.reduceClipRegion (makeSoftDisc(), juce::AffineTransform::translation (130.0f, 110.0f));
                g.setColour (juce::Colour (0xff3a0ca3));
                g.fillRect (130, 110, 40, 40);
            }

            {
                juce::Graphics::ScopedSaveState saved (g);
                // Rotates 0.5 radians about 280,172, the centre of the rectangle filled below.
                g.addTransform (juce::AffineTransform::rotation (0.5f, 280.0f, 172.0f));
                g.setColour (juce::Colour (0xfff4a261));
                g.fillRect (262, 160, 36, 24);
            }

            // Built from UTF-8 bytes, so that characters outside ASCII go through the context's
            // text path.
            const auto line = juce::String (juce::CharPointer_UTF8 ("Quorlin \xef\xac\x81ne \xe2\x88\x9e \xe2\x88\x92"
                                                                    "3\xe2\x80\x89"
                                                                    "dB AV"));
            g.setColour (juce::Colours::black);
            g.setFont (juce::Font (faces.get (Face::book)).withHeight (18.0f));
            // The book face fills the top 22 pixel rows of textArea and the bold face fills the
            // rest.
            g.drawText (line, textArea.withHeight (22), juce::Justification::centredLeft);
            g.setFont (juce::Font (faces.get (Face::bold)).withHeight (18.0f));
            g.drawText (line, textArea.withTrimmedTop (22), juce::Justification::centredLeft);
        }

    private:
        // Owns the two embedded typefaces for the fixture's lifetime; paint asks it for each face.
        hvk::EmbeddedTypefaces faces;

        static juce::Image makeChecker()
        {
            // true clears the image to transparent first; one of the two checker colours is partly
            // transparent, so the image's alpha is drawn too.
            juce::Image image (juce::Image::ARGB, 4, 4, true);

            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    image.setPixelAt (x, y, (x + y) % 2 == 0 ? juce::Colour (0xff1d3557) : juce::Colour (0x80e63946));

            return image;
        }

        static juce::Image makeSoftDisc()
        {
            juce::Image image (juce::Image::ARGB, 40, 40, true);
            juce::Graphics g (image);
            // A radial gradient from opaque black at the centre to transparent at radius 20, so
            // the clip fades toward the disc's edge.
            g.setGradientFill (juce::ColourGradient (juce::Colours::black, 20.0f, 20.0f, juce::Colours::transparentBlack, 20.0f, 0.0f, true));
            g.fillEllipse (0.0f, 0.0f, 40.0f, 40.0f);
            return image;
        }
    };

    juce::Image renderInSoftware (juce::Component& component, float scale)
    {
        // Converted to RGB so that pixels compare without alpha, like the PNG read back from
        // pdftoppm.
        return component.createComponentSnapshot (component.getLocalBounds(), true, scale)
            .convertedToFormat (juce::Image::RGB);
    }

    juce::Result writePdf (juce::Component& component, const juce::File& file)
    {
        auto pdf = hvk::createPdfContext (file.getFullPathName(), component.getWidth(), component.getHeight());

        // A failed context is returned at once without painting; the target-failure test paints
        // through one anyway.
        if (pdf->getCreationResult().failed())
            return pdf->getCreationResult();

        EXPECT_TRUE (hvk::isPdfBeingWritten());
        {
            // The Graphics is scoped so that it is gone before finish() completes the document.
            juce::Graphics g (*pdf);
            component.paintEntireComponent (g, true);
        }
        return pdf->finish();
    }

    /** Runs a command-line tool (no shell) and returns what it printed. */
    juce::String runTool (const juce::StringArray& arguments)
    {
        juce::ChildProcess process;
        // Started from a StringArray, the tool gets each argument as it stands, so paths with
        // spaces need no quoting.
        EXPECT_TRUE (process.start (arguments)) << arguments.joinIntoString (" ");
        const auto output = process.readAllProcessOutput();
        EXPECT_EQ (process.getExitCode(), 0u) << arguments.joinIntoString (" ") << "\n"
                                              << output;
        return output;
    }

    juce::Image rasterisePdf (const juce::File& pdf, int dotsPerInch)
    {
        // With -singlefile, pdftoppm writes the prefix plus .png, for example Quorlin-72.png
        // beside the PDF, so renders at different resolutions keep separate files.
        const auto prefix = pdf.getSiblingFile (pdf.getFileNameWithoutExtension() + "-" + juce::String (dotsPerInch));
        runTool ({ "pdftoppm", "-png", "-singlefile", "-r", juce::String (dotsPerInch), pdf.getFullPathName(), prefix.getFullPathName() });
        return juce::ImageFileFormat::loadFrom (prefix.withFileExtension ("png")).convertedToFormat (juce::Image::RGB);
    }

    struct Difference
    {
        double meanLevel;        // mean of the largest channel difference per pixel, 0..255
        double fractionOfPixels; // share of pixels whose difference exceeds the threshold
    };

    // Each pixel's level is the largest of its three channel differences; (10, 20, 30) against
    // (12, 25, 30) gives 5. The result is the mean level over area and the share of pixels above
    // threshold.
    Difference compare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int threshold)
    {
        double sum = 0.0;
        int over = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y);
                const auto q = b.getPixelAt (x, y);
                const auto level = juce::jmax (std::abs (p.getRed() - q.getRed()),
                                               std::abs (p.getGreen() - q.getGreen()),
                                               std::abs (p.getBlue() - q.getBlue()));
                sum += level;
                over += level > threshold ? 1 : 0;
            }
        }

        const auto pixels = (double) area.getWidth() * area.getHeight();
        return { sum / pixels, over / pixels };
    }

    class PdfContextTest : public ::testing::Test
    {
    protected:
        // TemporaryFile only supplies a unique name; SetUp creates the folder and TearDown removes
        // it with its contents.
        juce::TemporaryFile folderName;
        juce::File folder = folderName.getFile();

        void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
        void TearDown() override { folder.deleteRecursively(); }

        juce::StringArray filesInFolder() const
        {
            juce::StringArray names;
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                names.add (entry.getFile().getFileName());
            // Sorted, so two listings compare equal whatever order the directory returns.
            names.sort (false);
            return names;
        }
    };
} // namespace

TEST_F (PdfContextTest, OnePageOfTheComponentsSizeThatLooksLikeTheSoftwareRender)
{
    Fixture fixture;
    const auto pdf = folder.getChildFile ("Quorlin.pdf");

    const auto result = writePdf (fixture, pdf);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_FALSE (hvk::isPdfBeingWritten());
    // Only the finished PDF may be left in the folder.
    EXPECT_EQ (filesInFolder(), juce::StringArray ("Quorlin.pdf")) << "no temporary file may stay behind";

    const auto info = runTool ({ "pdfinfo", pdf.getFullPathName() });
    // pdfinfo pads its labels; the 320 × 200 component must become one page of 320 × 200 points.
    EXPECT_TRUE (info.contains ("Pages:           1")) << info;
    EXPECT_TRUE (info.contains ("Page size:       320 x 200 pts")) << info;

    // At 72 dpi one point is one pixel, so the page should have the software render's 320 × 200
    // bounds.
    const auto page = rasterisePdf (pdf, 72);
    const auto software = renderInSoftware (fixture, 1.0f);
    ASSERT_EQ (page.getBounds(), software.getBounds());

    // A mean below 3 of 255 and fewer than 1% of pixels off by more than 64 leave room for
    // antialiasing differences only.
    const auto difference = compare (page, software, page.getBounds(), 64);
    EXPECT_LT (difference.meanLevel, 3.0);
    EXPECT_LT (difference.fractionOfPixels, 0.01);
}

TEST_F (PdfContextTest, TextStaysSharpWhenThePageIsEnlarged)
{
    Fixture fixture;
    const auto pdf = folder.getChildFile ("Quorlin.pdf");
    ASSERT_TRUE (writePdf (fixture, pdf).wasOk());

    const auto sharp = renderInSoftware (fixture, 4.0f);
    // At 288 dpi the page is 1280 × 800, the size of a 4× software render.
    const auto page = rasterisePdf (pdf, 4 * 72);
    ASSERT_EQ (page.getBounds(), sharp.getBounds());

    // textArea times 4 is 32, 608, 1216 × 176 in the enlarged images.
    const auto text = Fixture::textArea * 4;
    const auto difference = compare (page, sharp, text, 64);

    // What the page would show if its text were a picture at its own size.
    const auto enlarged = renderInSoftware (fixture, 1.0f).rescaled (sharp.getWidth(), sharp.getHeight(), juce::Graphics::highResamplingQuality);
    const auto blurred = compare (enlarged, sharp, text, 64);

    EXPECT_LT (difference.fractionOfPixels, 0.01);
    // Enlarged pixels must fail the same limit, or the sharpness check would pass whatever the
    // page held.
    EXPECT_GT (blurred.fractionOfPixels, 0.01) << "the tolerance must tell sharp text from enlarged pixels";
}

TEST_F (PdfContextTest, ATargetThatCannotBeWrittenFailsAndLeavesNoFile)
{
    // A plain file where a folder is expected, and an earlier snapshot that every failed attempt
    // must leave unchanged.
    folder.getChildFile ("plain file").replaceWithText ("not a folder");
    folder.getChildFile ("Quorlin.pdf").replaceWithText ("an earlier snapshot");

    struct Case
    {
        const char* name;
        juce::String path;
    };

    // Each path must fail at creation: a missing parent, a file as parent, an existing file at the
    // target, and a path that is not absolute.
    const Case cases[] = {
        { "missing folder", folder.getChildFile ("missing/Quorlin.pdf").getFullPathName() },
        { "a file where the folder should be", folder.getChildFile ("plain file/Quorlin.pdf").getFullPathName() },
        { "a file already at the target", folder.getChildFile ("Quorlin.pdf").getFullPathName() },
        { "a relative path", "Quorlin.pdf" },
    };

    Fixture fixture;
    const auto before = filesInFolder();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto pdf = hvk::createPdfContext (c.path, Fixture::width, Fixture::height);

        EXPECT_TRUE (pdf->getCreationResult().failed());
        EXPECT_FALSE (hvk::isPdfBeingWritten());
        // A failed context reports an empty clip; the fixture still paints through it, and
        // finish() must still fail.
        EXPECT_TRUE (pdf->isClipEmpty());

        {
            juce::Graphics g (*pdf);
            fixture.paintEntireComponent (g, true);
        }

        EXPECT_TRUE (pdf->finish().failed());
        // The context is destroyed before the folder is listed, so anything it writes on
        // destruction would show in the comparison.
        pdf.reset();

        EXPECT_EQ (filesInFolder(), before);
        EXPECT_EQ (folder.getChildFile ("Quorlin.pdf").loadFileAsString(), "an earlier snapshot");
    }
}

// A snapshot the disk cannot hold fails and says why, and leaves no file:
// neither a cut document under the target's name nor a temporary one.
TEST_F (PdfContextTest, ASnapshotTheDiskCannotHoldFailsAndLeavesNoFile)
{
    // Ends false if runWithFullDisk reports any fault as not run; the skip then comes only after
    // both faults have been tried.
    bool mounted = true;

    for (const auto fault : { hvk::test::DiskFault::smallFileSystem, hvk::test::DiskFault::writesStopShort })
    {
        SCOPED_TRACE (hvk::test::describe (fault));
        const auto small = folder.getChildFile ("small");

        const auto result = hvk::test::runWithFullDisk (fault, small, [&] (const hvk::test::FillDisk& fillDisk) {
            hvk::test::Problems problems;
            Fixture fixture;
            const auto pdf = small.getChildFile ("Quorlin.pdf");

            // The disk gets room for all but the document's last byte, so
            // that only the last write stops short.
            problems.expect (writePdf (fixture, pdf).wasOk(), "the first snapshot failed");
            // A first, successful snapshot gives the document's size; fillDisk(size - 1) then
            // leaves one byte too few for the same document.
            const auto size = static_cast<size_t> (pdf.getSize());
            pdf.deleteFile();
            fillDisk (size - 1);
            // Listed before the failing write, so the check below catches any file it leaves,
            // under the target's name or any other.
            const auto names = hvk::test::namesIn (small);

            const auto written = writePdf (fixture, pdf);
            // The error must name the target path and the system's reason word for word.
            problems.expect (written.getErrorMessage() == "Cannot write \"" + pdf.getFullPathName() + "\": No space left on device",
                             "the snapshot says: " + written.getErrorMessage());
            problems.expect (hvk::test::namesIn (small) == names, "the folder holds " + hvk::test::namesIn (small).joinIntoString (", "));
            problems.expect (! hvk::isPdfBeingWritten(), "the snapshot mark stayed");
            return problems.text();
        });

        mounted = mounted && result.ran;
        EXPECT_EQ (result.problems, juce::String());
        small.deleteRecursively();
    }

    if (! mounted)
        GTEST_SKIP() << "no file system can be mounted here: only the writes that stop short were tried";
}

TEST_F (PdfContextTest, TheSnapshotMarkEndsWithTheDocumentOnEveryPath)
{
    const auto path = folder.getChildFile ("Quorlin.pdf").getFullPathName();

    {
        // Created and dropped without finish(): destruction must clear the mark and still complete
        // the document.
        auto pdf = hvk::createPdfContext (path, 10, 10);
        EXPECT_TRUE (hvk::isPdfBeingWritten());
    }
    EXPECT_FALSE (hvk::isPdfBeingWritten());
    EXPECT_TRUE (juce::File (path).existsAsFile()) << "a document dropped unfinished is still completed";
}
