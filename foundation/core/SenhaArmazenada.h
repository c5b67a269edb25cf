#pragma once
// The stored form of a user's password (TB_USUARIO.SENHA, TB_GARCOM.SENHA):
// a salted one-way hash, never the password itself. Argon2id through the
// system's libargon2, kept as its standard encoded string
// "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>" (salt and hash
// in Base64 without padding; about 100 characters). Every writer of a
// password column stores FormaArmazenadaSenha of what was typed or received;
// every check goes through SenhaConfere.
//
// Passwords are compared without regard to the case of ASCII letters: the
// text hashed, when stored and when checked, is the password with a-z made
// A-Z and nothing else changed (an accented letter keeps its case).
//
// Thread: any. A call blocks for the hash (tens of milliseconds, by design).
// Nothing here logs or keeps the password.
#include <QString>

namespace Kestro {

// The password as it is hashed: ASCII a-z made A-Z, every other character
// unchanged.
[[nodiscard]] QString NormalizarSenha(const QString& senha);

// A new stored form of `senha` (a fresh random salt each call). Raises
// Kestro::Exception when the hash cannot be made.
[[nodiscard]] QString FormaArmazenadaSenha(const QString& senha);

// The value stored for a user who was given no password: it starts as the
// stored form (so no start-up conversion turns it into the empty password's
// hash) and no password, the empty one included, matches it.
[[nodiscard]] QString FormaArmazenadaSemSenha();

// Whether `senhaDigitada` is the password `armazenada` was made from, by a
// constant-time comparison of the hashes. A stored value that is not a
// well-formed Argon2id string of this form (a value in clear, an empty one,
// a corrupt or truncated one, parameters beyond what this program makes)
// matches no password, the empty one included.
[[nodiscard]] bool SenhaConfere(const QString& armazenada, const QString& senhaDigitada);

// Whether a column value is meant as the stored form: it starts as one
// ("$argon2"), well-formed or not. A value that does not is a password in
// clear, left by an older database, to be converted; one that does is
// never converted (a corrupt one stays unusable, it does not become a
// password).
[[nodiscard]] bool EhFormaArmazenadaSenha(const QString& valor);

} // namespace Kestro
