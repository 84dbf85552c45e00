#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sonvik {

// The files the user names, read and written so that nothing is lost or read without end.
// Paths are UTF-8. Each answers false with a one-line reason, the system's own where it has one.

enum class ReadResult { Read, Missing, Failed };

// A regular file's text, at most nMaxBytes: a directory, a device, a FIFO or a link that leads
// nowhere is refused without being opened, so that a read can neither block nor run on without
// end. Missing: no such file.
ReadResult ReadRegularFile(const std::string& path, std::size_t nMaxBytes, std::string& text,
                           std::string& error);

// The first nBytes of a regular file (fewer if it is shorter); none when there is no such file
// or it is not a regular file or cannot be read. Nothing else is read.
std::optional<std::string> ReadFileStart(const std::string& path, std::size_t nBytes);

// Whether the two paths name one existing file (through links, or written two ways).
bool IsSameFile(const std::string& first, const std::string& second);

// Replaces a file's contents whole: written beside it and renamed into place, so that a run
// killed meanwhile leaves the previous file as it was. A path that names something other than a
// regular file (a device, a FIFO) is written to directly. Every write and the close are checked.
bool WriteWholeFile(const std::string& path, std::string_view text, std::string& error);

// Whether WriteWholeFile can be expected to write the path, found out without changing what is
// there: its folder takes a new file, or the device or FIFO it names opens for writing.
bool CanWriteFile(const std::string& path, std::string& error);

// A leading UTF-8 byte order mark, which Windows editors write, taken off.
std::string_view SkipByteOrderMark(std::string_view text);

// Text for a terminal or a log line: bytes below 0x20 (but tab), 0x7F and any byte that is not
// part of well-formed UTF-8 shown as \xNN, so that no escape sequence or control byte reaches
// the terminal and no line can be forged.
std::string EscapeUnprintable(std::string_view text);

}  // namespace sonvik
