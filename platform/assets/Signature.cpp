/*
 * Makes Ed25519 keys, signs messages and verifies signatures through OpenSSL, with keys passed in
 * and out as PEM text. Signing, verifying and deriving a public key each parse the PEM again
 * through ReadKey, so no key state is kept between calls. An unusable key makes Sign and
 * PublicKeyOf throw, while Verify answers false.
 */
#include "tarnwick/platform/assets/Signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace Platform::Assets {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string PemOf(EVP_PKEY* key, bool isPrivate) {
    Bio bio(BIO_new(BIO_s_mem()), &BIO_free);
    // No cipher or passphrase is given, so the private key's PEM is unencrypted.
    int ok = isPrivate
                 ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                 : PEM_write_bio_PUBKEY(bio.get(), key);
    if (!bio || ok != 1) throw std::runtime_error("Cannot write the key as PEM");
    char* data = nullptr;
    // The memory BIO owns these bytes and frees them with itself, so they are copied into the
    // string before returning.
    long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

Key ReadKey(const std::string& pem, bool isPrivate) {
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!bio) return Key(nullptr, &EVP_PKEY_free);
    EVP_PKEY* k = isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                            : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    Key key(k, &EVP_PKEY_free);
    // The PEM readers accept other key types too: an RSA key parses but is dropped here, which
    // leaves callers a single null test.
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) key.reset();
    return key;
}

}  // namespace

KeyPair Signature::GenerateKeyPair() {
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!raw) throw std::runtime_error("Cannot generate an Ed25519 key pair");
    Key key(raw, &EVP_PKEY_free);
    return {PemOf(key.get(), true), PemOf(key.get(), false)};
}

std::string Signature::PublicKeyOf(const std::string& privatePem) {
    Key key = ReadKey(privatePem, true);
    if (!key) throw std::runtime_error("The private key is not an Ed25519 key in PEM");
    return PemOf(key.get(), false);
}

std::string Signature::Sign(std::string_view message, const std::string& privatePem) {
    Key key = ReadKey(privatePem, true);
    if (!key) throw std::runtime_error("The private key is not an Ed25519 key in PEM");
    MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::string sig(Size, '\0');
    // Goes in as the room in the buffer, 64 bytes, and comes back as the length written.
    std::size_t len = sig.size();
    // The digest type is null because Ed25519 does its own hashing; the message is given whole, in
    // one call.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        len != Size)
        throw std::runtime_error("Cannot sign the manifest");
    return sig;
}

bool Signature::Verify(std::string_view message, std::string_view signature,
                       const std::string& publicPem, std::string* error) {
    Key key = ReadKey(publicPem, false);
    if (!key) {
        if (error) *error = "the package public key is missing or not an Ed25519 key in PEM";
        return false;
    }
    MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The chain stops at the first failure, so a signature of 63 bytes is refused before OpenSSL
    // sees it. EVP_DigestVerify can return a negative value on an error as well as 0 for a
    // mismatch, hence the comparison with 1.
    bool ok =
        ctx && signature.size() == Size &&
        EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                         message.size()) == 1;
    if (!ok && error) *error = "the manifest's signature does not verify";
    return ok;
}

}  // namespace Platform::Assets
