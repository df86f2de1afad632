#!/bin/sh
# Remakes the encrypted fixtures from ../plain.pdf with qpdf (fixed IDs and
# AES IVs so the output is reproducible). Passwords: user "user", owner
# "owner"; the "-empty" and "cleartext-meta" files have an empty user password.
# The AES-256 files get random salts, so remaking them changes their bytes
# (tests/pdf/xref/standard_password_test.cpp quotes the committed ones).
set -e
cd "$(dirname "$0")"
Q="qpdf --static-id --static-aes-iv --allow-weak-crypto --compress-streams=n --object-streams=disable"
$Q --encrypt user owner 40 -- ../plain.pdf rc4-40.pdf
$Q --encrypt "" owner 40 -- ../plain.pdf rc4-40-empty.pdf
$Q --encrypt user owner 128 --use-aes=n -- ../plain.pdf rc4-128.pdf
$Q --encrypt user owner 128 --use-aes=n --force-V4 -- ../plain.pdf rc4-128-v4.pdf
$Q --encrypt user owner 128 --use-aes=y -- ../plain.pdf aesv2.pdf
$Q --encrypt "" owner 128 --use-aes=y --cleartext-metadata -- ../plain.pdf aesv2-cleartext-meta.pdf
$Q --encrypt user owner 256 -- ../plain.pdf aes256.pdf
$Q --encrypt user owner 256 --force-R5 -- ../plain.pdf aes256-r5.pdf
qpdf --static-id --static-aes-iv --compress-streams=n --object-streams=generate --encrypt user owner 128 --use-aes=y -- ../plain.pdf aesv2-objstm.pdf
# AES-256 with long passwords: user "u" x 100, owner "o" x 127 (32-byte option buffers cut them).
qpdf --static-id --static-aes-iv --compress-streams=n --object-streams=disable --encrypt "$(printf 'u%.0s' $(seq 100))" "$(printf 'o%.0s' $(seq 127))" 256 -- ../plain.pdf aes256-long-passwords.pdf
