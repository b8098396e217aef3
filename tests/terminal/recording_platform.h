// A fake platform that also keeps one log of local console, CON and driver events in
// the order they happened, and can fail file reads and closes on request.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_platform.h"
#include "support/ra_writer.h"

namespace vanto::testing {

class RecordingPlatform : public FakePlatform {
 public:
  // "video", "con" or "fossil", one entry per call.
  std::vector<std::string> events;
  struct ReadCall {
    uint32_t count;
    uint32_t got;
  };
  std::vector<ReadCall> reads;
  int read_error = 0;   // returned by every read when not 0
  int close_error = 0;  // returned by every close when not 0
  int opens = 0;
  int closes = 0;

  void VideoWrite(std::string_view text) override {
    events.emplace_back("video");
    FakePlatform::VideoWrite(text);
  }
  void VideoGotoXY(uint8_t column, uint8_t row) override {
    events.emplace_back("video");
    FakePlatform::VideoGotoXY(column, row);
  }
  void VideoSetAttribute(uint8_t attribute) override {
    events.emplace_back("video");
    FakePlatform::VideoSetAttribute(attribute);
  }
  void VideoClearScreen() override {
    events.emplace_back("video");
    FakePlatform::VideoClearScreen();
  }
  void VideoClearEol() override {
    events.emplace_back("video");
    FakePlatform::VideoClearEol();
  }
  void ConWrite(std::string_view bytes) override {
    events.emplace_back("con");
    FakePlatform::ConWrite(bytes);
  }
  void FossilInterrupt(FossilRegisters& registers) override {
    events.emplace_back("fossil");
    FakePlatform::FossilInterrupt(registers);
  }
  int DosOpen(const std::string& path, OpenMode mode, DosHandle& handle) override {
    ++opens;
    return FakePlatform::DosOpen(path, mode, handle);
  }
  int DosRead(DosHandle handle, uint8_t* buffer, uint32_t count, uint32_t& got) override {
    if (read_error != 0) {
      got = 0;
      reads.push_back({count, 0});
      return read_error;
    }
    int error = FakePlatform::DosRead(handle, buffer, count, got);
    reads.push_back({count, got});
    return error;
  }
  int DosClose(DosHandle handle) override {
    ++closes;
    int error = FakePlatform::DosClose(handle);
    return close_error != 0 ? close_error : error;
  }
};

// A fresh host directory for one test, removed afterwards; DOS paths that start with
// a separator reach it as host paths.
class ScratchDirectory {
 public:
  ScratchDirectory() : path_(directory_.path().string()) {}

  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  std::string Write(std::string_view name, std::string_view bytes) const {
    std::string file = File(name);
    std::ofstream(file, std::ios::binary).write(bytes.data(),
                                                static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  testing::TempDir directory_;
  std::string path_;
};

}  // namespace vanto::testing
