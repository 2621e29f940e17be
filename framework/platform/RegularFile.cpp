#include "platform/RegularFile.h"

#include <algorithm>
#include <vector>

#if JUCE_WINDOWS
#else
    #include <cerrno>
    #include <cstring>
    #include <fcntl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace hvk::platform
{
    namespace
    {
        juce::String quoted (const juce::File& file)
        {
            return "\"" + file.getFullPathName() + "\"";
        }

        juce::Result tooLarge (const juce::File& file, size_t largestBytes)
        {
            return juce::Result::fail (quoted (file) + " is larger than " + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (largestBytes))
                                       + ", too large to be read.");
        }

        juce::Result notRegular (const juce::File& file)
        {
            return juce::Result::fail (quoted (file) + " is not a regular file (a folder, a device, a pipe or a link to one) and is not read.");
        }

#if ! JUCE_WINDOWS
        juce::Result systemFailure (const juce::File& file, int error)
        {
            return juce::Result::fail ("Cannot read " + quoted (file) + ": " + juce::String::fromUTF8 (std::strerror (error)) + ".");
        }

        /** Closes the descriptor when the read is done, whichever way it ends. */
        struct OpenFile
        {
            explicit OpenFile (int fd)
                : descriptor (fd) {}
            ~OpenFile()
            {
                if (descriptor >= 0)
                    ::close (descriptor);
            }

            OpenFile (const OpenFile&) = delete;
            OpenFile& operator= (const OpenFile&) = delete;

            const int descriptor;
        };
#endif
    } // namespace

#if JUCE_WINDOWS
    // Windows keeps pipes and devices out of the folders' name space.
    juce::Result readRegularFile (const juce::File& file, size_t largestBytes, juce::MemoryBlock& bytes)
    {
        bytes.reset();

        if (! file.existsAsFile())
            return juce::Result::fail ("Cannot read " + quoted (file) + ": it does not exist.");

        juce::FileInputStream in (file);
        if (in.failedToOpen())
            return juce::Result::fail ("Cannot read " + quoted (file) + ": " + in.getStatus().getErrorMessage());

        if (static_cast<size_t> (in.readIntoMemoryBlock (bytes, static_cast<ssize_t> (largestBytes + 1))) > largestBytes)
        {
            bytes.reset();
            return tooLarge (file, largestBytes);
        }

        return juce::Result::ok();
    }
#else
    juce::Result readRegularFile (const juce::File& file, size_t largestBytes, juce::MemoryBlock& bytes)
    {
        bytes.reset();
        const auto path = file.getFullPathName().toStdString();

        struct stat info
        {};
        if (::stat (path.c_str(), &info) != 0)
            return systemFailure (file, errno);

        if (! S_ISREG (info.st_mode))
            return notRegular (file);

        // Without O_NONBLOCK a FIFO put in the file's place since the check
        // would block the open until some writer came.
        const OpenFile open { ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
        if (open.descriptor < 0)
            return systemFailure (file, errno);

        if (::fstat (open.descriptor, &info) != 0)
            return systemFailure (file, errno);

        if (! S_ISREG (info.st_mode))
            return notRegular (file);

        if (static_cast<juce::uint64> (info.st_size) > largestBytes)
            return tooLarge (file, largestBytes);

        // The size from fstat is not trusted to the end: reading goes on to
        // the end of the file but never past the limit plus one byte, so a
        // file that has grown beyond the limit since is cut there and refused.
        std::vector<char> chunk (64 * 1024);
        for (;;)
        {
            const auto wanted = std::min (chunk.size(), largestBytes + 1 - bytes.getSize());
            const auto got = ::read (open.descriptor, chunk.data(), wanted);

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
            {
                const auto error = errno;
                bytes.reset();
                return systemFailure (file, error);
            }

            if (got == 0)
                return juce::Result::ok();

            bytes.append (chunk.data(), static_cast<size_t> (got));

            if (bytes.getSize() > largestBytes)
            {
                bytes.reset();
                return tooLarge (file, largestBytes);
            }
        }
    }
#endif
} // namespace hvk::platform
