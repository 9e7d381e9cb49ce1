// Ed25519 signatures of manifests: key pairs in PEM, signing (the package tool) and
// verification (the manager, against the public key the application carries).
#pragma once

#include <string>
#include <string_view>

namespace Platform::Assets {

struct KeyPair {
    std::string PrivatePem;  // PKCS#8
    std::string PublicPem;   // SubjectPublicKeyInfo
};

class Signature {
public:
    static constexpr std::size_t Size = 64;

    // A fresh key pair; throws std::runtime_error when the library cannot make one.
    static KeyPair GenerateKeyPair();
    // The public key (PEM) of a private one; throws std::runtime_error for an unusable key.
    static std::string PublicKeyOf(const std::string& privatePem);
    // The 64-byte signature of `message`; throws std::runtime_error for an unusable key.
    static std::string Sign(std::string_view message, const std::string& privatePem);
    // Whether `signature` is `message`'s signature under the key. False (with `error` set)
    // for an unusable key or a signature that does not verify.
    static bool Verify(std::string_view message, std::string_view signature,
                       const std::string& publicPem, std::string* error = nullptr);
};

}  // namespace Platform::Assets
