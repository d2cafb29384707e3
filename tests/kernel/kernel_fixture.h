// kernel_fixture.h - a private Windows directory per test, and file helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/src/kernel/environment.h"
#include "platform/src/kernel/reset.h"

// Gives each test a new, empty temporary folder that serves as both the Windows directory and the
// root directory, and removes it afterwards. The system state is reset before the folder is set,
// and the file helpers take names relative to that folder. A derived fixture with its own SetUp
// must call this one first.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::kernel::ResetSystem();
        char pattern[] = "/tmp/tessaly-kernel-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        plat::kernel::SetWindowsDirectory(dir_);
        plat::kernel::SetRootDirectory(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // A test may have made the folder read-only, and then nothing in it could be deleted.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    mode_t ModeOf(const std::string& name) const {
        struct stat st {};
        stat(Path(name).c_str(), &st);
        // Drops the file type bits: 0100640 becomes 0640.
        return st.st_mode & 07777;
    }

    std::string dir_;
};
