// Making the test certificate authority and server certificate with OpenSSL.
#include "TestCa.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace nettest {

namespace {

// Makes two P-256 key pairs, a self-signed CA certificate and a server certificate signed by it,
// then writes PEM files for a test server and its clients. The constructor drives the helpers:
// makeCert builds and signs, addExtension fills in the v3 extensions, writeCert and writeKey store
// the results under the paths of the TestCa accessors. The CA must exist before the server
// certificate, which takes its issuer name and signature from it. The CA key is not written to
// disk. The checked steps report failure through check, which throws std::runtime_error.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test CA: ") + what);
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context gives "hash" its certificate: the subject key identifier is computed from the
    // public key of cert, so the key must be set before extensions are added.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so ext is still owned here.
    X509_EXTENSION_free(ext);
}

X509* makeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    X509* cert = X509_new();
    check(cert != nullptr, "X509_new");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Starting an hour back tolerates small clock differences; with the end a day ahead the window
    // is 25 hours.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                               -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    if (!issuer) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        // Clients that connect by IP address match it against the IP entry here, not against the
        // common name.
        addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    }
    addExtension(cert, signer, NID_subject_key_identifier, "hash");
    // Signed last, since the signature covers the fields and extensions set above. X509_sign
    // returns the signature length, 0 on failure.
    check(X509_sign(cert, issuerKey, EVP_sha256()) > 0, "X509_sign");
    return cert;
}

void writeCert(const std::string& path, X509* cert) {
    FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr, "open certificate file");
    const bool ok = PEM_write_X509(f, cert) == 1;
    // Closed before the check, so that a failed write does not leave the file open when check
    // throws.
    std::fclose(f);
    check(ok, "write certificate");
}

void writeKey(const std::string& path, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr, "open key file");
    // The null cipher writes the key unencrypted, so a server can load it without a passphrase.
    const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    check(ok, "write key");
}

}  // namespace

TestCa::TestCa() {
    EVP_PKEY* caKey = EVP_EC_gen("P-256");
    EVP_PKEY* serverKey = EVP_EC_gen("P-256");
    check(caKey && serverKey, "key generation");
    X509* ca = makeCert(caKey, "Plumora Test CA", nullptr, caKey, 1);
    X509* server = makeCert(serverKey, "127.0.0.1", ca, caKey, 2);
    writeCert(caFile(), ca);
    writeCert(certFile(), server);
    writeKey(keyFile(), serverKey);
    X509_free(server);
    X509_free(ca);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey);
}

}  // namespace nettest
