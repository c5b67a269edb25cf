#pragma once
// An INI file on disk read through a cached parse (reloaded when the file
// changes) and written only as a whole: new content to a temporary file beside
// it, flushed, then renamed over it, so a crash never leaves half a file.
//
// Symbolic links are never followed: a settings file that is a link, or is
// not a regular file, or is beyond the size limits of TArquivoIni, is refused
// (EArquivoRecusado, naming it), for reading and for writing alike.
#include <QByteArray>
#include <QString>
#include <functional>
#include <mutex>

#include "foundation/config/ArquivoIni.h"
#include "foundation/core/ArquivoAtomico.h"

namespace Kestro::PDV::Configuracao {

// A settings file the program refuses to read or replace (see above).
KESTRO_DECLARAR_EXCECAO(EArquivoRecusado, EArquivo);

class TArquivoIniEmDisco {
public:
    // somenteDono: the file is kept readable by its owner only (0600).
    explicit TArquivoIniEmDisco(QString caminho, bool somenteDono = false);

    const QString& Caminho() const { return FCaminho; }

    // Runs `leitura` over the current content (an unreadable file reads as
    // empty; a refused one raises EArquivoRecusado). Any thread.
    template <typename F> auto Ler(F&& leitura) const {
        std::lock_guard lock(FMutex);
        Atualizar();
        return leitura(static_cast<const TArquivoIni&>(FIni));
    }
    // Reads the file afresh, lets `alteracao` change it and, when it returns true,
    // replaces the file. Throws what the write throws (Kestro::EArquivo) and what
    // `alteracao` throws; on any error the file is unchanged. Any thread.
    void Alterar(const std::function<bool(TArquivoIni&)>& alteracao);

private:
    struct TAssinatura {
        bool Existe = false;
        quint64 Dispositivo = 0, Inode = 0;
        qint64 Tamanho = 0, ModificadoNs = 0;
        bool operator==(const TAssinatura&) const = default;
    };
    static TAssinatura AssinaturaDe(const QString& caminho);
    void Atualizar() const;

    QString FCaminho;
    bool FSomenteDono;
    mutable std::mutex FMutex;
    mutable TArquivoIni FIni;
    mutable TAssinatura FAssinatura;
    mutable bool FCarregado = false;
};

// The whole file's bytes; empty when it does not exist. EArquivoRecusado for a
// link, anything but a regular file, or more than TArquivoIni's file limit;
// EArquivo when it exists but cannot be read.
QByteArray LerBytesArquivo(const QString& caminho);
// The file read and parsed (LerBytesArquivo, then TArquivoIni::DeBytes, whose
// refusals become EArquivoRecusado naming the file); `bytes`, when given,
// receives what was read.
TArquivoIni LerArquivoIni(const QString& caminho, QByteArray* bytes = nullptr);
// Whether anything (a link included, even a dangling one) has that name.
bool ExisteEntrada(const QString& caminho);
// EArquivoRecusado when the name is held by a link or by anything but a regular file.
void RecusarSeNaoRegular(const QString& caminho);

// Writes `bytes` over `destino` through a temporary (named `nomeTemporario` when
// given) that is flushed and renamed. `modo` < 0 keeps the current file's
// permissions (0644 for a new file); otherwise the new file gets `modo`.
// EArquivoRecusado when `destino` is a link or not a regular file.
void GravarArquivoIniAtomico(const QString& destino, const QByteArray& bytes, const QString& nomeTemporario = {},
                             int modo = -1);

// Replaces `arquivo`, whose content was read as `instantaneo`, by `novo`: the new
// content goes to the temporary `nomeTemporario` beside it; when the file no
// longer holds `instantaneo` (another process wrote it meanwhile) raises
// EInvalidOpException(mensagemMudou) and changes nothing; otherwise keeps the old
// content in `caminhoCopia` (owner-only, with every secret key left out) and
// moves the new file over the old one. The temporary never outlives the call.
void SubstituirIniComCopia(const QString& arquivo, const QByteArray& instantaneo, const QByteArray& novo,
                           const QString& nomeTemporario, const QString& caminhoCopia, const QString& mensagemMudou);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": the GUID text of backup and temporary names.
QString NovoGuidComChaves();

} // namespace Kestro::PDV::Configuracao
