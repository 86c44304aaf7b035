/*
 * The text gathers in the base class's buffer and reaches the target in one write, from commit or
 * from the destructor. done_ makes the first commit or discard the final one, and both drop
 * target_ when they run.
 */
#include <GameLua/EncryptOutputStream.h>

#include <exception>

#include <GameLua/EncryptedFiles.h>
#include <io/IOException.h>
#include <lang/Log.h>

EncryptOutputStream::EncryptOutputStream(const lang::Ptr<io::AppDataOutputStream>& target,
                                         const std::vector<uint8_t>& key)
    : io::ByteArrayOutputStream(0), key_(key), target_(target) {}

EncryptOutputStream::~EncryptOutputStream() {
    try {
        commit();
    } catch (const std::exception& e) {
        lang::log::log("", "source/GameLua", "~EncryptOutputStream", __LINE__, lang::log::ERROR, "%s", e.what());
    }
}

void EncryptOutputStream::commit() {
    if (done_) return;
    // Set before the work starts, so that after a failed commit the destructor does not try again
    // with a null target_.
    done_ = true;
    lang::Ptr<io::AppDataOutputStream> target = target_;
    target_ = nullptr;
    std::vector<uint8_t> encrypted;
    if (!aes256CbcEncrypt(key_, buffer(), encrypted)) {
        target->discard();
        throw io::IOException(lang::Format("Failed to save {0}", target->name()));
    }
    try {
        target->write(encrypted.data(), encrypted.size());
    } catch (...) {
        // Discards the half-written target, then lets the caller see the original exception.
        target->discard();
        throw;
    }
    if (!target->finish()) throw io::IOException(lang::Format("Failed to save {0}", target->name()));
}

void EncryptOutputStream::discard() {
    if (done_) return;
    done_ = true;
    target_->discard();
    target_ = nullptr;
}
