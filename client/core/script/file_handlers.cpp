// Run-time functions of the files: thin wrappers around the host's file table.
#include <array>
#include <bit>
#include <cstring>

#include "script/handler_support.h"
#include "script/handlers.h"
#include "script/script_host.h"

namespace korvane::script {

namespace {

// Numbers are copied into and out of files byte for byte, so this check fixes the on-disk order as
// little-endian.
static_assert(std::endian::native == std::endian::little, "file numbers are written little-endian as they lie");

constexpr std::size_t kNumberBytes = 4;
constexpr std::string_view kLineEnd = "\r\n";

template <typename T>
std::string bytesOf(T value) {
  static_assert(sizeof(T) == kNumberBytes);
  std::string bytes(kNumberBytes, '\0');
  std::memcpy(bytes.data(), &value, kNumberBytes);
  return bytes;
}

// Bytes missing at the end of the file count as zero.
template <typename T>
T numberFrom(std::string bytes) {
  static_assert(sizeof(T) == kNumberBytes);
  // A short read is padded with zeros: the two bytes 01 02 become 01 02 00 00, which reads as 513.
  bytes.resize(kNumberBytes, '\0');
  T value;
  std::memcpy(&value, bytes.data(), kNumberBytes);
  return value;
}

} // namespace

std::int32_t fileFunctions(ExecutionContext*, std::int32_t id, std::int32_t, ValueRecord* arguments,
                           ValueRecord* result) {
  ScriptHost* host = installedScriptHost();
  // Without a host nothing is done and no result is set.
  if (host == nullptr) return 0;
  const EngineBinding& engine = host->engine();
  ScriptFiles& files = host->files();
  // Argument 0 is the handle for every function except the three open calls, where it is the path.
  const auto handle = [&] { return scriptArgInteger(engine, argumentAt(arguments, 0)); };

  switch (static_cast<RuntimeId>(id)) {
    // The three open calls differ only in mode; the integer result is whatever the file table's
    // open returns.
    case kIdOpenFile:
      return setIntegerResult(engine, result,
                              files.open(scriptArgText(argumentAt(arguments, 0)), FileOpenMode::ReadWrite));
    case kIdReadFile:
      return setIntegerResult(engine, result,
                              files.open(scriptArgText(argumentAt(arguments, 0)), FileOpenMode::ReadOnly));
    case kIdCreateFile:
      return setIntegerResult(engine, result,
                              files.open(scriptArgText(argumentAt(arguments, 0)), FileOpenMode::Create));
    case kIdCloseFile:
      files.close(handle());
      return 0;
    case kIdFileLength:
      // The low 32 bits of the length; -1 for a handle that is not open.
      return setIntegerResult(engine, result, static_cast<std::int32_t>(files.length(handle())));
    case kIdFileSeek:
      files.seek(handle(), scriptArgInteger(engine, argumentAt(arguments, 1)));
      return 0;
    case kIdEndOfFile: return setIntegerResult(engine, result, files.endOfFile(handle()) ? 1 : 0);
    case kIdWriteString:
      // Each string is written with CRLF after it, and ReadString reads back one line through
      // readLine.
      files.write(handle(), scriptArgText(argumentAt(arguments, 1)) + std::string(kLineEnd));
      return 0;
    case kIdWriteInteger:
      files.write(handle(), bytesOf(scriptArgInteger(engine, argumentAt(arguments, 1))));
      return 0;
    case kIdWriteFloat:
      // scriptArgFloat narrows double arguments to float, so only four bytes of float precision
      // reach the file.
      files.write(handle(), bytesOf(scriptArgFloat(engine, argumentAt(arguments, 1))));
      return 0;
    case kIdReadString: return setStringResult(engine, result, files.readLine(handle()));
    case kIdReadInteger:
      return setIntegerResult(engine, result, numberFrom<std::int32_t>(files.read(handle(), kNumberBytes)));
    case kIdReadFloat:
      return setFloatResult(engine, result, numberFrom<float>(files.read(handle(), kNumberBytes)));
    // Unknown ids do nothing and return 0.
    default:
      return 0;
  }
}

} // namespace korvane::script
