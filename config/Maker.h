#pragma once

// The maker of the recorders and of this program, as the program names it to the user:
// its update server, support address and web site all live under one internet domain.
namespace Maker {

inline constexpr char Name[] = "Marbeck";
inline constexpr char Domain[] = "marbeck.com";

// The Ed25519 public key whose signature every update descriptor must carry. Its secret half
// stays with the maker (tools/update-sign reads it from the maker's own key file).
inline constexpr unsigned char UpdatePublicKey[32] = {0x9f, 0x7f, 0xec, 0x56, 0x3f, 0x4f, 0x34, 0x8c, 0x48, 0xb6, 0x25,
                                                      0xc5, 0xa6, 0x2f, 0x5d, 0x3f, 0xf4, 0xbd, 0x2a, 0x5d, 0xc6, 0x13,
                                                      0x8d, 0x6c, 0x4a, 0x4d, 0x83, 0x6c, 0xd9, 0xd6, 0xe6, 0xff};

} // namespace Maker
