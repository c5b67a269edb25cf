#pragma once
// The row-count control of the fiscal tables: for each watched table,
// TB_CONTROLE_IE keeps a keyed digest of the row count the program expects
// (TABELA = digest of the trimmed name, REG = digest of the count, both the
// MD5 text of the value followed by this installation's salt) and the count
// itself (CONTAGEM), which only the program can turn into a matching REG. A
// row added or removed by anything but the program leaves REG behind the
// table, and the register file marks its U1 record.
//
// The program's own writes keep the control in step inside their own
// transaction (RegistrarInclusoes): the change they made is added to the
// recorded count, so a row an outsider inserted stays unaccounted for even
// after later sales. A full recount (Atualizar) trusts the table as it is.
//
// One object serves the whole program and every thread: it holds only the
// salt and the digest, and each operation runs on the caller's transaction
// (its connection and thread). Blocks on the database.
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Configuracao {
class TCredenciaisPDV;
}

namespace Kestro::PDV::Fiscal {

// Failures of Atualizar and Verificar, with the database's message.
KESTRO_DECLARAR_EXCECAO(EControleInEx, Exception);

// MD5 of the text in Windows-1252, 32 upper-case hexadecimal digits.
using TDigestoTexto = std::function<QString(const QString& texto)>;
[[nodiscard]] QString MD5TextoAnsi(const QString& texto);

// The ten-character salt of this installation: made once with the system's
// secure generator and kept in the credentials file (section "SEGURANCA", key
// "ChaveControleTabelas"). EArquivo when the file cannot be written.
[[nodiscard]] QString SalControleInEx(Configuracao::TCredenciaisPDV& credenciais);
inline constexpr int TamanhoSalControleInEx = 10;

// The tables the register file checks, in its order.
[[nodiscard]] const QStringList& TabelasControladasInEx();

class TControleInEx {
public:
    // `sal` must have ten characters (EArgumentException otherwise); an empty
    // digest uses MD5TextoAnsi.
    explicit TControleInEx(QString sal, TDigestoTexto md5 = {});

    [[nodiscard]] QString CalcularHashTabela(const QString& tabela) const;
    [[nodiscard]] QString CalcularHashCount(qint64 count) const;

    // The rows of the table seen by the transaction. The name must be a plain
    // SQL identifier (BancoDados::IdentificadorSql).
    [[nodiscard]] qint64 GetCountTabela(BancoDados::TTransacao& transacao, const QString& tabela) const;

    // Records `count` as the count of the table. Raises EControleInEx
    // "Ocorreu o seguinte erro ao tentar atualizar a tabela de controle.\r\n\r\n"
    // + the database's message.
    void Atualizar(BancoDados::TTransacao& transacao, const QString& tabela, qint64 count) const;
    // True when the recorded count is `count`, or when the table had no
    // record yet (the count is then recorded). EControleInEx "Ocorreu o
    // seguinte erro ao tentar atualizar a tabela de control\r\n\r\n" + message.
    [[nodiscard]] bool Verificar(BancoDados::TTransacao& transacao, const QString& tabela, qint64 count) const;

    // Counts and verifies in a snapshot transaction of its own, so the count
    // and the record are read at one moment (a sale committing in between
    // cannot look like an outsider's row).
    [[nodiscard]] bool VerificarTabela(BancoDados::TConexao& conexao, const QString& tabela) const;
    // Counts and records in a transaction of its own.
    void AtualizarTabela(BancoDados::TConexao& conexao, const QString& tabela) const;

    // For the program's writers, inside the transaction that inserted
    // (positive) or deleted (negative) `linhas` rows of the table: adds them
    // to the recorded count. The first time (no record) the table is counted
    // in the transaction. A record that no longer matches its own count
    // (changed from outside) is left as it is, so the check still fails.
    // Database errors pass unchanged (the writer rolls back and decides).
    void RegistrarInclusoes(BancoDados::TTransacao& transacao, const QString& tabela, qint64 linhas) const;

private:
    QString FSal;
    TDigestoTexto FMD5;
};

} // namespace Kestro::PDV::Fiscal
