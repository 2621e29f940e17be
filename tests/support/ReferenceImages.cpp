/*
 * Compares a rendered image with a reference PNG kept in the source tree, or replaces that PNG
 * when the update flag is set. matchesReference reads both images' pixels through channelDistance
 * and counts how many differ, and how much. Any failure first saves the rendered image under
 * /tmp/quorlin-rendered so it can be inspected. largestChannelDifference uses the same per-pixel
 * measure, without tolerances.
 */
#include "support/ReferenceImages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace testsupport
{
    namespace
    {
        bool updatingReferences()
        {
            const char* flag = std::getenv ("QUORLIN_UPDATE_REFERENCE_IMAGES");
            // Only the exact value "1" turns updating on; any other value, or no variable at all,
            // means compare.
            return flag != nullptr && std::strcmp (flag, "1") == 0;
        }

        bool writePng (const juce::Image& image, const juce::File& file)
        {
            // The folder is created so that a new test area's first reference can be written; the
            // old file is deleted because a JUCE FileOutputStream appends to an existing file.
            file.getParentDirectory().createDirectory();
            file.deleteFile();
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat png;
            return stream.openedOk() && png.writeImageToStream (image, stream);
        }

        int channelDistance (juce::Colour a, juce::Colour b)
        {
            // Takes the largest of the four channel differences, not their sum: (255,10,20,30)
            // against (255,12,60,30) gives 40.
            return std::max ({ std::abs (a.getAlpha() - b.getAlpha()),
                               std::abs (a.getRed() - b.getRed()),
                               std::abs (a.getGreen() - b.getGreen()),
                               std::abs (a.getBlue() - b.getBlue()) });
        }
    } // namespace

    juce::File referenceFolder (const juce::String& testArea)
    {
        // For "framework/gui" this is <source dir>/tests/framework/gui/references.
        return juce::File (QUORLIN_SOURCE_DIR).getChildFile ("tests").getChildFile (testArea).getChildFile ("references");
    }

    ::testing::AssertionResult matchesReference (const juce::Image& rendered,
                                                 const juce::File& folder,
                                                 const juce::String& name,
                                                 ImageTolerance tolerance)
    {
        const auto referenceFile = folder.getChildFile (name + ".png");

        // In update mode nothing is compared, and the test passes whenever the write succeeds.
        if (updatingReferences())
        {
            if (! writePng (rendered, referenceFile))
                return ::testing::AssertionFailure() << "could not write " << referenceFile.getFullPathName();

            return ::testing::AssertionSuccess() << "reference written: " << referenceFile.getFullPathName();
        }

        const auto renderedFile = juce::File ("/tmp/quorlin-rendered").getChildFile (name + ".png");
        // Every failure path goes through here, so the rendered image is saved whatever the
        // reason; a failed write is ignored.
        const auto failure = [&] {
            writePng (rendered, renderedFile);
            return ::testing::AssertionFailure() << name << ": rendered image written to "
                                                 << renderedFile.getFullPathName() << "; ";
        };

        const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);

        if (! reference.isValid())
            return failure() << "no reference image " << referenceFile.getFullPathName();

        // Sizes are checked first because the loop below indexes the reference with the rendered
        // image's width and height.
        if (reference.getBounds() != rendered.getBounds())
            return failure() << "size " << rendered.getWidth() << "x" << rendered.getHeight()
                             << ", reference " << reference.getWidth() << "x" << reference.getHeight();

        const juce::Image::BitmapData renderedPixels (rendered, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData referencePixels (reference, juce::Image::BitmapData::readOnly);

        long long differingPixels = 0;
        double channelSum = 0.0;

        for (int y = 0; y < rendered.getHeight(); ++y)
        {
            for (int x = 0; x < rendered.getWidth(); ++x)
            {
                const int distance = channelDistance (renderedPixels.getPixelColour (x, y),
                                                      referencePixels.getPixelColour (x, y));
                channelSum += distance;

                // Only distances strictly above the tolerance count, so a difference of exactly 40
                // is still a match.
                if (distance > tolerance.channelDifference)
                    ++differingPixels;
            }
        }

        const double pixelCount = (double) rendered.getWidth() * rendered.getHeight();
        const double differingFraction = differingPixels / pixelCount;
        const double meanDifference = channelSum / pixelCount;

        // For a 100x100 image with 150 pixels over the tolerance, the fraction is 0.015, which
        // fails against the default 0.01. The mean is taken over all pixels, including the
        // matching ones.
        if (differingFraction > tolerance.differingFraction || meanDifference > tolerance.meanDifference)
            return failure() << differingPixels << " pixels differ by more than " << tolerance.channelDifference
                             << " (fraction " << differingFraction << "), mean difference " << meanDifference;

        return ::testing::AssertionSuccess();
    }

    int largestChannelDifference (const juce::Image& a, const juce::Image& b)
    {
        int largest = 0;
        // Walks a's dimensions, so b must be at least as large as a.
        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                // Alpha counts too: ink on a transparent image differs only there.
                largest = std::max (largest, channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)));
            }
        }
        return largest;
    }
} // namespace testsupport
