// `korvane-update doctor [--json] [--udev-rule]`: doctor's verdict on this computer, as
// lines with their fixes or as one JSON object.
#pragma once

#include <CLI/CLI.hpp>

namespace korvane {

struct DoctorArguments {
  bool json = false;
  bool udevRule = false;  // Linux: print the project's udev rule instead
};

CLI::App* SetUpDoctor(CLI::App& app, DoctorArguments& args);
int RunDoctor(const DoctorArguments& args);

}  // namespace korvane
