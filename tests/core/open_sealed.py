#!/usr/bin/env python3
"""Opens one sealed value of a Tessary secret file on its own, as a check of the
format: reads the key-encryption key from the keyring with secret-tool (or, when
the keyring does not answer, derives the fallback key from the device
fingerprint), checks the HMAC-SHA-256 tag and decrypts the AES-256-CTR
ciphertext with the openssl program. Prints the secret and exits 0, or exits 1.

  open_sealed.py INI GROUP/NAME DATA_DIR MAC_LABEL KEK_LABEL
"""
import base64
import configparser
import hashlib
import hmac
import subprocess
import sys


def read_value(ini_path, key):
    group, name = key.split("/", 1)
    parser = configparser.RawConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    with open(ini_path, encoding="utf-8") as f:
        parser.read_file(f)
    value = parser.get(group, name)
    if len(value) >= 2 and value[0] == '"' and value[-1] == '"':
        value = value[1:-1]
    return value


def keyring_kek():
    try:
        out = subprocess.run(["secret-tool", "lookup", "key", "secretstore-kek-v1"],
                             capture_output=True, timeout=20)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if out.returncode != 0:
        return None
    try:
        kek = base64.b64decode(out.stdout.strip(), validate=True)
    except ValueError:
        return None
    return kek if len(kek) == 32 else None


def fallback_kek(data_dir, kek_label):
    try:
        with open(data_dir + "/.device_fingerprint", encoding="utf-8") as f:
            fp = f.read().strip()
    except OSError:
        return None
    return hashlib.sha256(fp.encode() + kek_label.encode()).digest()


def main():
    ini_path, key, data_dir, mac_label, kek_label = sys.argv[1:6]
    text = "".join(read_value(ini_path, key).split())
    envelope = base64.b64decode(text)
    if len(envelope) < 49 or envelope[0] != 1:
        return 1
    iv, cipher, tag = envelope[1:17], envelope[17:-32], envelope[-32:]
    for source, kek in (("keyring", keyring_kek()), ("fallback", fallback_kek(data_dir, kek_label))):
        if kek is None:
            continue
        mac_key = hashlib.sha256(kek + mac_label.encode()).digest()
        if not hmac.compare_digest(hmac.new(mac_key, envelope[:-32], hashlib.sha256).digest(), tag):
            continue
        plain = subprocess.run(["openssl", "enc", "-d", "-aes-256-ctr", "-K", kek.hex(),
                                "-iv", iv.hex()], input=cipher, capture_output=True, check=True)
        sys.stderr.write("opened with the %s key\n" % source)
        sys.stdout.buffer.write(plain.stdout)
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
