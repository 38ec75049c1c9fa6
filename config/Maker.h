#pragma once

// The maker of the recorders and of this program, as the program names it to the user:
// its update server, support address and web site all live under one internet domain.
namespace Maker {

inline constexpr char Name[] = "Marbeck";
inline constexpr char Domain[] = "marbeck.com";

// The Ed25519 public key whose signature every update descriptor must carry. Its secret half
// stays with the maker (tools/update-sign reads it from the maker's own key file).
inline constexpr unsigned char UpdatePublicKey[32] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

} // namespace Maker
