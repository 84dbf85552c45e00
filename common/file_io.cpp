/*
 * Reads and writes the files the user names through std::filesystem and fstreams, with UTF-8 paths
 * turned into u8 paths first. Reads check the kind of file before opening it and read one byte
 * past the limit to detect an over-long file. Whole writes go through PlaceOfWrite, and
 * CanWriteFile probes that same place. Failures come back as false or Failed with a one-line
 * reason from errno or the error_code where one was set.
 */
#include "common/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/utf8_text.h"

namespace sonvik {

namespace {

namespace fs = std::filesystem;

// Takes away the file written beside the target, and nothing else that may stand there.
void RemovePart(const fs::path& part) {
    // Errors are swallowed here, so the caller's own failure is the one reported.
    std::error_code status;
    if (fs::is_regular_file(part, status)) {
        fs::remove(part, status);
    }
}

fs::path PathOf(const std::string& utf8) {
    // The bytes are taken as UTF-8 through a u8string, not in the locale's narrow encoding.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Reason(int nError) {
    return std::strerror(nError);
}

// Where a whole file is written: beside a regular file (or none yet), to be renamed into its
// place; into anything else (a device, a FIFO) directly, since a rename would replace the node.
struct WritePlace {
    fs::path target;
    fs::path written;
    bool bReplace;
};

WritePlace PlaceOfWrite(const std::string& path) {
    WritePlace place{PathOf(path), PathOf(path), false};
    std::error_code status;
    const fs::file_type type = fs::status(place.target, status).type();
    // A path that does not exist yet is treated like a regular file, so "a.txt" is written as
    // "a.txt.sonvik-part" and renamed.
    place.bReplace = type == fs::file_type::not_found || type == fs::file_type::regular;
    if (place.bReplace) {
        place.written += u8".sonvik-part";
    }
    return place;
}

}  // namespace

ReadResult ReadRegularFile(const std::string& path, std::size_t nMaxBytes, std::string& text,
                           std::string& error) {
    std::error_code status;
    const fs::file_status kind = fs::status(PathOf(path), status);
    // Tested before the error code, so a missing file answers Missing rather than Failed.
    if (kind.type() == fs::file_type::not_found) {
        // A dangling link is as good as missing; a loop is not.
        return ReadResult::Missing;
    }
    if (status) {
        error = status.message();
        return ReadResult::Failed;
    }
    if (kind.type() == fs::file_type::directory) {
        error = "is a directory";
        return ReadResult::Failed;
    }
    if (kind.type() != fs::file_type::regular) {
        error = "is not a regular file";
        return ReadResult::Failed;
    }
    errno = 0;
    std::ifstream stream(PathOf(path), std::ios::binary);
    if (!stream) {
        error = errno != 0 ? Reason(errno) : "cannot be read";
        return ReadResult::Failed;
    }
    // One byte more than the limit is asked for. With nMaxBytes 4, a 5-byte file reads 5 bytes and
    // is refused below, while a 4-byte one reads 4 and passes.
    text.assign(nMaxBytes + 1, '\0');
    stream.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Only bad() counts as a failure, because reaching the end early sets eof and fail, which is
    // normal for a file shorter than the buffer.
    if (stream.bad()) {
        error = errno != 0 ? Reason(errno) : "cannot be read";
        return ReadResult::Failed;
    }
    text.resize(static_cast<std::size_t>(stream.gcount()));
    if (text.size() > nMaxBytes) {
        error = "longer than " + std::to_string(nMaxBytes) + " bytes";
        return ReadResult::Failed;
    }
    return ReadResult::Read;
}

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t nBytes) {
    std::error_code status;
    if (!fs::is_regular_file(PathOf(path), status)) {
        return std::nullopt;
    }
    std::ifstream stream(PathOf(path), std::ios::binary);
    std::string text(nBytes, '\0');
    stream.read(text.data(), static_cast<std::streamsize>(nBytes));
    if (stream.bad() || !stream.is_open()) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(stream.gcount()));
    return text;
}

bool IsSameFile(const std::string& first, const std::string& second) {
    std::error_code status;
    // Any error from the comparison, such as neither path existing, answers false.
    return fs::equivalent(PathOf(first), PathOf(second), status) && !status;
}

bool WriteWholeFile(const std::string& path, std::string_view text, std::string& error) {
    const auto [target, written, bReplace] = PlaceOfWrite(path);
    {
        errno = 0;
        std::ofstream stream(written, std::ios::binary | std::ios::trunc);
        if (stream) {
            stream.write(text.data(), static_cast<std::streamsize>(text.size()));
            stream.flush();
        }
        if (stream) {
            stream.close();
        }
        // A failed open, write, flush or close leaves the stream failed, so this one test covers
        // every step.
        if (!stream) {
            error = errno != 0 ? Reason(errno) : "cannot be written";
            if (bReplace) {
                RemovePart(written);
            }
            return false;
        }
    }
    if (bReplace) {
        std::error_code status;
        // The target is replaced only after the whole text is written and closed.
        fs::rename(written, target, status);
        if (status) {
            error = status.message();
            RemovePart(written);
            return false;
        }
    }
    return true;
}

bool CanWriteFile(const std::string& path, std::string& error) {
    const auto [target, probe, bReplace] = PlaceOfWrite(path);
    errno = 0;
    {
        // Opened for append so that a device or FIFO is not truncated. For a regular target the
        // probe is the part file, created here and removed below.
        std::ofstream stream(probe, std::ios::binary | std::ios::app);
        if (!stream) {
            error = errno != 0 ? Reason(errno) : "cannot be written";
            return false;
        }
    }
    if (bReplace) {
        RemovePart(probe);
    }
    return true;
}

std::string_view SkipByteOrderMark(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

std::string EscapeUnprintable(std::string_view text) {
    std::string shown;
    std::size_t nAt = 0;
    while (nAt < text.size()) {
        const auto nByte = static_cast<unsigned char>(text[nAt]);
        // The length of the UTF-8 sequence that starts here, 0 when it is not one.
        std::size_t nLength = nByte < 0x80 ? 1 : nByte >= 0xF0 ? 4 : nByte >= 0xE0 ? 3 : 2;
        // A lead byte below 0xC2 or above 0xF4, or a sequence cut off by the end or rejected by
        // DecodeUtf8, is escaped one byte at a time. For example, a trailing "\xE2\x82" shows as
        // \xe2\x82.
        if (nByte >= 0x80 && (nByte < 0xC2 || nByte > 0xF4 || nAt + nLength > text.size() ||
                              !DecodeUtf8(text.substr(nAt, nLength)))) {
            nLength = 0;
        }
        // Controls other than tab, and 0x7F, are escaped even though they are valid UTF-8.
        if (nLength == 0 || (nByte < 0x20 && nByte != '\t') || nByte == 0x7F) {
            char szByte[8];
            std::snprintf(szByte, sizeof szByte, "\\x%02x", nByte);
            shown += szByte;
            ++nAt;
            continue;
        }
        // A well-formed sequence is copied whole, so 0xC3 0xA9 gives length 2 and is kept as it
        // is.
        shown.append(text.substr(nAt, nLength));
        nAt += nLength;
    }
    return shown;
}

}  // namespace sonvik
