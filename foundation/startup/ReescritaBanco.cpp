/*
 * Replaces a local database file with one restored from its own backup, once both are shown to
 * hold the same rows. A mark file carries the debt from one start to the next:
 * RegistrarReescritaDevida writes it, ReescritaDevida looks for it, and ReescreverBanco has
 * DescartarReescrita remove it after the swap. ReescreverBanco goes through backup, restore, proof
 * and swap in that order, and looks for other attachments before the backup and again after the
 * proof. The caller closes its own connection first, since it would count as another attachment
 * and postpone the work.
 */
#include "foundation/startup/ReescritaBanco.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/Backup.h"

namespace Kestro::PDV::Infraestrutura {

using namespace BancoDados;

namespace {

// Empty when the address has no path or the path is not an existing file here; the mark functions
// then do nothing and ReescreverBanco raises.
QString CaminhoLocal(const TParametrosConexao& banco) {
    const QString caminho = TEnderecoBanco::Decompor(banco.Banco).Caminho.trimmed();
    return !caminho.isEmpty() && QFileInfo(caminho).isFile() ? QFileInfo(caminho).absoluteFilePath() : QString();
}

void SincronizarPasta(const QString& arquivo) {
    const int fd = ::open(QFile::encodeName(QFileInfo(arquivo).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures are passed over: this runs after the mark is removed, and a removal lost to a power
    // cut only brings the mark back for one more rebuild.
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

void Remover(const QString& arquivo) {
    // A file that is already gone counts as removed; only one that resists raises.
    if (QFile::exists(arquivo) && !QFile::remove(arquivo))
        throw EArquivo(QStringLiteral("Nao foi possivel remover \"%1\"").arg(arquivo));
}

TParametrosConexao ComCaminho(const TParametrosConexao& banco, const QString& caminho) {
    const TEnderecoBanco e = TEnderecoBanco::Decompor(banco.Banco);
    TParametrosConexao r = banco;
    // Keeps the server and port, so the same engine serves the new file: server "srv", port "3050"
    // and path "/d/n.fdb" give "srv/3050:/d/n.fdb"; without a server the path stands alone.
    r.Banco = e.Servidor.isEmpty() ? caminho
                                   : e.Servidor + (e.Porta.isEmpty() ? QString() : u'/' + e.Porta) + u':' + caminho;
    return r;
}

// Attachments to the database other than the asking one (user attachments only).
int OutrasConexoes(TConexao& c) {
    // The monitoring tables show one snapshot per transaction, so each call opens its own; a
    // reused transaction would repeat the old count.
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    return int(tx.ConsultarValor(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> "
                                                "current_connection and coalesce(MON$SYSTEM_FLAG, 0) = 0"))
                   .ComoInteiro64());
}

QStringList Tabelas(TTransacao& tx) {
    QStringList r;
    // Relation type 0 keeps persistent tables and leaves out external and temporary ones. The
    // ordering lets two lists be compared directly.
    TResultado linhas = tx.Consultar(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where "
                                                    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null and "
                                                    "RDB$RELATION_TYPE = 0 order by 1"));
    while (linhas.Proximo())
        r << linhas.Registro().Texto(0);
    return r;
}

struct TConteudoTabela {
    int64_t Linhas = 0;
    QByteArray Resumo; // SHA-256 over the sorted digests of the rows
    bool operator==(const TConteudoTabela&) const = default;
};

// Every value with its type, so that no two different rows read alike.
QByteArray BytesDoValor(const TValor& v) {
    // If a type's number were 3, the text "ab" would give "3:2:ab", an empty text "3:0:" and a
    // null "3:". The length keeps the columns "ab","c" apart from "a","bc", which would otherwise
    // join into the same bytes.
    QByteArray r = QByteArray::number(int(v.Tipo())) + ':';
    if (v.Nulo()) return r;
    const QByteArray dado = v.Tipo() == TTipoValor::Binario ? v.ComoBinario() : v.ComoTexto().toUtf8();
    return r + QByteArray::number(dado.size()) + ':' + dado;
}

TConteudoTabela Conteudo(TTransacao& tx, const QString& tabela) {
    std::vector<QByteArray> linhas;
    TResultado r = tx.Consultar(QStringLiteral("select * from ") + IdentificadorSql(tabela));
    while (r.Proximo()) {
        const TRegistro registro = r.Registro();
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (int i = 0; i < registro.Colunas(); ++i)
            h.addData(BytesDoValor(registro.Valor(i)));
        linhas.push_back(h.result());
    }
    // The query has no order and a restore may store rows in another one, so the digests are
    // sorted before they are summed. Duplicate rows keep one digest each, and memory holds 32
    // bytes of digest per row instead of the row.
    std::sort(linhas.begin(), linhas.end());
    QCryptographicHash total(QCryptographicHash::Sha256);
    for (const QByteArray& l : linhas)
        total.addData(l);
    return {int64_t(linhas.size()), total.result()};
}

// The restored file holds the same tables with the same rows as the original.
void ProvarRestauracao(TConexao& original, TConexao& restaurado) {
    TTransacao a = original.IniciarTransacao(TOpcoesTransacao::Leitura());
    TTransacao b = restaurado.IniciarTransacao(TOpcoesTransacao::Leitura());
    const QStringList tabelas = Tabelas(a);
    if (tabelas != Tabelas(b))
        throw EInvalidOpException(QStringLiteral("Banco restaurado diverge do original: tabelas diferentes"));
    for (const QString& t : tabelas) {
        const TConteudoTabela antes = Conteudo(a, t);
        const TConteudoTabela depois = Conteudo(b, t);
        // The count goes first because its message can give both numbers; a digest can only tell
        // that the table differs.
        if (antes.Linhas != depois.Linhas)
            throw EInvalidOpException(
                QStringLiteral("Banco restaurado diverge do original: %1 com %2 linhas em vez de %3")
                    .arg(t)
                    .arg(depois.Linhas)
                    .arg(antes.Linhas));
        if (antes.Resumo != depois.Resumo)
            throw EInvalidOpException(QStringLiteral("Banco restaurado diverge do original: conteudo de %1").arg(t));
    }
}

// A full copy of the database lies beside it while the rebuild runs: only
// its owner may read it (files the engine creates meanwhile too).
void SomenteDono(const QString& arquivo) { (void)::chmod(QFile::encodeName(arquivo).constData(), 0600); }

struct TMascaraSomenteDono {
    // Set as the object is built and put back by the destructor, on an exception too. The mask
    // belongs to the whole process, not to the thread, so the object should live only around the
    // engine's call.
    mode_t Anterior = ::umask(077);
    ~TMascaraSomenteDono() { ::umask(Anterior); }
};

// The copies of a rebuild that does not reach its end are removed: no full
// copy of the database stays behind when it gives way or fails (a process
// killed on the way leaves them owner-only, for the next start to remove).
struct TCopiasReescrita {
    QString Copia, Novo;
    bool Concluida = false;
    // Runs on an early return and on an exception alike; removing a file that does not exist is
    // harmless, so it does not matter how far the rebuild got.
    ~TCopiasReescrita() {
        if (Concluida) return;
        QFile::remove(Copia);
        QFile::remove(Novo);
    }
};

} // namespace

QString MarcaReescritaBanco(const TParametrosConexao& banco) {
    const QString caminho = CaminhoLocal(banco);
    return caminho.isEmpty() ? QString() : caminho + QStringLiteral(".reescrever");
}

bool RegistrarReescritaDevida(const TParametrosConexao& banco) {
    const QString marca = MarcaReescritaBanco(banco);
    if (marca.isEmpty()) return false;
    // Only the mark's existence is tested, never its text, so one already there is left alone.
    if (!QFile::exists(marca)) GravarArquivoAtomico(marca, QByteArray("reescrita devida\n"));
    return true;
}

bool ReescritaDevida(const TParametrosConexao& banco) {
    const QString marca = MarcaReescritaBanco(banco);
    return !marca.isEmpty() && QFile::exists(marca);
}

void DescartarReescrita(const TParametrosConexao& banco) {
    const QString marca = MarcaReescritaBanco(banco);
    if (marca.isEmpty() || !QFile::exists(marca)) return;
    Remover(marca);
    SincronizarPasta(marca);
}

TResultadoReescrita ReescreverBanco(const TParametrosConexao& banco) {
    const QString caminho = CaminhoLocal(banco);
    if (caminho.isEmpty())
        throw EInvalidOpException(QStringLiteral("Reescrita exige o arquivo do banco neste computador"));
    const QString copia = caminho + QStringLiteral(".reescrita.fbk");
    const QString novo = caminho + QStringLiteral(".reescrita.fdb");
    const TParametrosConexao paramNovo = ComCaminho(banco, novo);
    // What an earlier attempt left behind (the restore replaces it anyway).
    QFile::remove(copia);
    QFile::remove(novo);
    {
        TConexao c(banco);
        c.Abrir();
        if (OutrasConexoes(c) > 0) return TResultadoReescrita::rrAdiado;
    }

    // Built before the backup starts, so every later exit is covered.
    TCopiasReescrita copias{copia, novo};
    PontoFalha("banco.reescrita.backup");
    {
        const TMascaraSomenteDono mascara;
        FazerBackup(banco, copia);
    }
    SomenteDono(copia);
    PontoFalha("banco.reescrita.restauracao");
    TOpcoesRestauracao restauracao;
    restauracao.Substituir = true;
    {
        const TMascaraSomenteDono mascara;
        RestaurarBackup(copia, paramNovo, restauracao);
    }
    SomenteDono(novo);
    // A backup that cannot be removed raises here, while the original is still untouched.
    Remover(copia);
    {
        TConexao original(banco);
        original.Abrir();
        TConexao restaurado(paramNovo);
        restaurado.Abrir();
        ProvarRestauracao(original, restaurado);
        // Whoever attached meanwhile could have written what the copy lacks.
        if (OutrasConexoes(original) > 0) {
            // Closed before its file is removed. The mark stays, so the next start tries again.
            restaurado.Fechar();
            Remover(novo);
            return TResultadoReescrita::rrAdiado;
        }
    }
    PontoFalha("banco.reescrita.substituicao");
    // The rebuilt file takes the original's place with the original's permissions.
    struct stat original {};
    // The mask drops the file type bits: 0100660 becomes 0660. If stat fails, the new file stays
    // owner-only.
    if (::stat(QFile::encodeName(caminho).constData(), &original) == 0)
        (void)::chmod(QFile::encodeName(novo).constData(), original.st_mode & 07777);
    SubstituirArquivoDuravel(novo, caminho);
    // Set only after the swap: if that raises, the destructor still removes the restored file.
    copias.Concluida = true;
    PontoFalha("banco.reescrita.concluida");
    // Comes last: a start killed before this finds the mark again and repeats the rebuild on the
    // new file.
    DescartarReescrita(banco);
    return TResultadoReescrita::rrReescrito;
}

} // namespace Kestro::PDV::Infraestrutura
