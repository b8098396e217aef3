// The tests' fake platform with its DOS files held in memory under their DOS names,
// so a fuzz run touches no host file and can hand any bytes to the door as a file.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "support/fake_platform.h"

namespace vanto::fuzz {

class MemoryFilePlatform : public testing::FakePlatform {
 public:
  std::map<std::string, std::vector<uint8_t>> files;
  int replacements = 0;  // DosReplaceFile calls

  int DosOpen(const std::string& path, OpenMode mode, DosHandle& handle) override {
    auto it = files.find(path);
    if (it == files.end()) {
      if (mode != OpenMode::Create) return dos::kFileNotFound;
      it = files.emplace(path, std::vector<uint8_t>{}).first;
    }
    if (mode == OpenMode::Create) it->second.clear();
    open_.push_back({&it->second, 0});
    handle = static_cast<DosHandle>(open_.size() - 1);
    return dos::kOk;
  }
  int DosRead(DosHandle handle, uint8_t* buffer, uint32_t count, uint32_t& got) override {
    OpenFile& file = At(handle);
    const size_t position = std::min(file.position, file.bytes->size());
    got = static_cast<uint32_t>(std::min<size_t>(count, file.bytes->size() - position));
    std::copy_n(file.bytes->begin() + static_cast<std::ptrdiff_t>(position), got, buffer);
    file.position = position + got;
    return dos::kOk;
  }
  int DosWrite(DosHandle handle, const uint8_t* data, uint32_t count) override {
    OpenFile& file = At(handle);
    if (file.bytes->size() < file.position + count) file.bytes->resize(file.position + count);
    std::copy_n(data, count, file.bytes->begin() + static_cast<std::ptrdiff_t>(file.position));
    file.position += count;
    return dos::kOk;
  }
  int DosSeek(DosHandle handle, uint32_t offset) override {
    At(handle).position = offset;
    return dos::kOk;
  }
  int DosFileSize(DosHandle handle, uint32_t& size) override {
    size = static_cast<uint32_t>(At(handle).bytes->size());
    return dos::kOk;
  }
  int DosClose(DosHandle handle) override {
    At(handle).bytes = nullptr;
    return dos::kOk;
  }
  int DosReplaceFile(const std::string& path, std::span<const uint8_t> content) override {
    ++replacements;
    files[path].assign(content.begin(), content.end());
    return dos::kOk;
  }

 private:
  struct OpenFile {
    std::vector<uint8_t>* bytes;
    size_t position;
  };
  // A handle the door never opened, or one it closed, is a fault of the door.
  OpenFile& At(DosHandle handle) {
    OpenFile& file = open_.at(static_cast<size_t>(handle));
    if (file.bytes == nullptr) PropertyFailed("a closed handle is used", __FILE__, __LINE__);
    return file;
  }
  std::vector<OpenFile> open_;
};

}  // namespace vanto::fuzz
