#include "PlatformDependent/CommonWebPlugin/SHA1.h"

#include <openssl/evp.h>

#include <cstdlib>

std::string SHA1HexString(const void* bytes, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // EVP_Digest fails only when OpenSSL cannot allocate its context. No
    // name is given then: an empty one would name the cache's own folder.
    if (EVP_Digest(bytes, length, digest, &digestLength, EVP_sha1(), nullptr) != 1)
        std::abort();
    std::string text;
    text.reserve(2 * digestLength);
    for (unsigned int i = 0; i < digestLength; ++i)
    {
        text.push_back(kDigits[digest[i] >> 4]);
        text.push_back(kDigits[digest[i] & 0x0F]);
    }
    return text;
}
