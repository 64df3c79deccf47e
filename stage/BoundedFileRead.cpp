#include "stage/BoundedFileRead.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gstk::face
{

namespace
{

class Descriptor
{
public:
    explicit Descriptor (int d) noexcept : fd (d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    const int fd;
};

// Up to `size` bytes, fewer only at the end of the file. -1 on an error.
ssize_t readFully (int fd, char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size)
    {
        const auto got = ::read (fd, data + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += (std::size_t) got;
    }
    return (ssize_t) done;
}

bool fail (juce::MemoryBlock& out)
{
    out.reset();
    return false;
}

} // namespace

bool readBoundedRegularFile (const juce::File& file, std::size_t largestSize, juce::MemoryBlock& out)
{
    out.reset();
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;

    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const Descriptor descriptor (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (descriptor.fd < 0)
        return false;

    struct stat info {};
    if (::fstat (descriptor.fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size < 0
        || (std::uint64_t) info.st_size > largestSize)
        return false;

    const auto size = (std::size_t) info.st_size;
    out.setSize (size);
    if (readFully (descriptor.fd, static_cast<char*> (out.getData()), size) != (ssize_t) size)
        return fail (out);

    // A byte past the size seen means the file grew under us.
    char extra;
    if (readFully (descriptor.fd, &extra, 1) != 0)
        return fail (out);
    return true;
}

} // namespace gstk::face
