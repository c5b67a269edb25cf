/*
 * Records how many rows each controlled table should have in TB_CONTROLE_IE, so that a count
 * changed by another route shows up as a mismatch. The row is found by a salted hash of the table
 * name, and REG holds a salted hash of the count, so the same salt must be used for as long as the
 * rows exist. Verificar compares, Atualizar overwrites and RegistrarInclusoes adds to the stored
 * count. These three work in the caller's transaction, while VerificarTabela and AtualizarTabela
 * count the rows and confirm a transaction of their own.
 */
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include "foundation/config/CodificacaoTexto.h"
#include "foundation/config/Credenciais.h"

namespace Kestro::PDV::Fiscal {

namespace {

// Section and key under which the salt is kept. Renaming either would lead to a new salt, and the
// existing control rows would no longer be found.
const QString SecaoSal = QStringLiteral("SEGURANCA");
const QString ChaveSal = QStringLiteral("ChaveControleTabelas");
const QString ErroAtualizar =
    QStringLiteral("Ocorreu o seguinte erro ao tentar atualizar a tabela de controle.\r\n\r\n");
const QString ErroVerificar = QStringLiteral("Ocorreu o seguinte erro ao tentar atualizar a tabela de control\r\n\r\n");

// bounded excludes its upper limit, so the 62 characters give indexes 0 to 61.
QString NovoSal() {
    static const QString alfabeto = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString sal;
    for (int i = 0; i < TamanhoSalControleInEx; ++i)
        sal.append(alfabeto.at(int(QRandomGenerator::system()->bounded(quint32(alfabeto.size())))));
    return sal;
}

} // namespace

// Encoding and letter case are part of the stored value: UTF-8 bytes would change the hash of
// accented text, and lower-case digits would fail the exact comparison.
QString MD5TextoAnsi(const QString& texto) {
    const QByteArray ansi = Infraestrutura::CodificacaoWin1252()->Codificar(texto);
    return QString::fromLatin1(QCryptographicHash::hash(ansi, QCryptographicHash::Md5).toHex().toUpper());
}

QString SalControleInEx(Configuracao::TCredenciaisPDV& credenciais) {
    const QString sal = credenciais.LerOuCriar(SecaoSal, ChaveSal, NovoSal);
    // A salt of the wrong length is refused, not replaced, since a new one would not match the
    // hashes already stored.
    if (sal.size() != TamanhoSalControleInEx)
        throw EArgumentException(QStringLiteral("Chave do controle das tabelas fiscais invalida no arquivo de "
                                                "credenciais (") +
                                 credenciais.Arquivo() + QStringLiteral(")."));
    return sal;
}

const QStringList& TabelasControladasInEx() {
    static const QStringList tabelas = {QStringLiteral("TB_ECF"),      QStringLiteral("TB_A2"),
                                        QStringLiteral("TB_PRODUTO"),  QStringLiteral("TB_ESTOQUE_PAF"),
                                        QStringLiteral("TB_DAV"),      QStringLiteral("TB_DAV_ITEM"),
                                        QStringLiteral("TB_REDUCAOZ"), QStringLiteral("TB_REDUCAOZ_ALIQUOTA"),
                                        QStringLiteral("TB_CUPOM"),    QStringLiteral("TB_CUPOM_ITEM"),
                                        QStringLiteral("TB_R06"),      QStringLiteral("TB_R07")};
    return tabelas;
}

TControleInEx::TControleInEx(QString sal, TDigestoTexto md5) : FSal(std::move(sal)), FMD5(std::move(md5)) {
    // Checks the member, because the parameter has already been moved from.
    if (FSal.size() != TamanhoSalControleInEx)
        throw EArgumentException(QStringLiteral("Chave do controle das tabelas fiscais deve ter 10 caracteres"));
    // An empty digest function falls back to the MD5 of the Windows-1252 text.
    if (!FMD5) FMD5 = MD5TextoAnsi;
}

// Outer blanks do not matter but letter case does: " TB_DAV " and "TB_DAV" share a key, "tb_dav"
// has another.
QString TControleInEx::CalcularHashTabela(const QString& tabela) const { return FMD5(tabela.trimmed() + FSal); }

// With salt "ABCDEFGHIJ", a count of 12 hashes the text "12ABCDEFGHIJ".
QString TControleInEx::CalcularHashCount(qint64 count) const { return FMD5(QString::number(count) + FSal); }

qint64 TControleInEx::GetCountTabela(BancoDados::TTransacao& transacao, const QString& tabela) const {
    // A table name cannot be a bound parameter, so it goes into the statement through
    // IdentificadorSql.
    const BancoDados::TValor v = transacao.ConsultarValor(QStringLiteral("select count(*) from ") +
                                                          BancoDados::IdentificadorSql(tabela.trimmed()));
    return v.Nulo() ? 0 : v.ComoInteiro64();
}

namespace {

void Gravar(BancoDados::TTransacao& tx, const QString& hashTabela, const QString& hashCount, qint64 count) {
    // Matching on TABELA keeps one row per table, and hash and count are always written together.
    tx.Executar(QStringLiteral("update or insert into TB_CONTROLE_IE (TABELA, REG, CONTAGEM) values (:T, :R, :N) "
                               "matching (TABELA)"),
                {{QStringLiteral("T"), hashTabela}, {QStringLiteral("R"), hashCount}, {QStringLiteral("N"), count}});
}

} // namespace

void TControleInEx::Atualizar(BancoDados::TTransacao& transacao, const QString& tabela, qint64 count) const {
    try {
        Gravar(transacao, CalcularHashTabela(tabela), CalcularHashCount(count), count);
    } catch (const BancoDados::EBancoDados& e) {
        throw EControleInEx(ErroAtualizar + e.Mensagem());
    }
}

bool TControleInEx::Verificar(BancoDados::TTransacao& transacao, const QString& tabela, qint64 count) const {
    const QString hashTabela = CalcularHashTabela(tabela);
    const QString hashCount = CalcularHashCount(count);
    try {
        const auto r = transacao.ConsultarRegistro(QStringLiteral("select REG from TB_CONTROLE_IE where TABELA = :T"),
                                                   {{QStringLiteral("T"), hashTabela}});
        // A mismatch only returns false; the stored row stays as it was.
        if (r) return r->Texto(QStringLiteral("REG")) == hashCount;
        // First check of the table: its current count is trusted.
        Gravar(transacao, hashTabela, hashCount, count);
        return true;
    } catch (const BancoDados::EBancoDados& e) {
        throw EControleInEx(ErroVerificar + e.Mensagem());
    }
}

bool TControleInEx::VerificarTabela(BancoDados::TConexao& conexao, const QString& tabela) const {
    // The count and the control row are read from one snapshot, so a writer working in between
    // cannot cause a false mismatch.
    BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Instantaneo());
    bool igual = false;
    try {
        // The count runs before Verificar is entered, so its errors are translated by the catch
        // here.
        igual = Verificar(tx, tabela, GetCountTabela(tx, tabela));
    } catch (const BancoDados::EBancoDados& e) {
        throw EControleInEx(ErroVerificar + e.Mensagem());
    }
    // Needed even for a check, because the first one for a table inserts its row.
    tx.Confirmar();
    return igual;
}

void TControleInEx::AtualizarTabela(BancoDados::TConexao& conexao, const QString& tabela) const {
    BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Padrao());
    try {
        Atualizar(tx, tabela, GetCountTabela(tx, tabela));
        // Inside the try, so a failed commit is reported with the same message.
        tx.Confirmar();
    } catch (const BancoDados::EBancoDados& e) {
        throw EControleInEx(ErroAtualizar + e.Mensagem());
    }
}

void TControleInEx::RegistrarInclusoes(BancoDados::TTransacao& transacao, const QString& tabela, qint64 linhas) const {
    if (linhas == 0) return;
    const QString hashTabela = CalcularHashTabela(tabela);
    // Locked, so two writers add to the same count one after the other.
    const auto r = transacao.ConsultarRegistro(
        QStringLiteral("select REG, CONTAGEM from TB_CONTROLE_IE where TABELA = :T with lock"),
        {{QStringLiteral("T"), hashTabela}});
    if (!r) {
        // The new rows must already be inserted in this transaction: with 40 rows, 3 of them new,
        // the count gives 40 and linhas is not added.
        const qint64 count = GetCountTabela(transacao, tabela);
        Gravar(transacao, hashTabela, CalcularHashCount(count), count);
        return;
    }
    if (r->Nulo(QStringLiteral("CONTAGEM"))) return;
    const qint64 anterior = r->Inteiro64(QStringLiteral("CONTAGEM"));
    // A stored count that does not fit its hash is left alone; writing a new hash would hide the
    // mismatch.
    if (r->Texto(QStringLiteral("REG")) != CalcularHashCount(anterior)) return;
    // A stored 120 plus 3 new rows becomes 123 without counting the table again.
    const qint64 novo = anterior + linhas;
    Gravar(transacao, hashTabela, CalcularHashCount(novo), novo);
}

} // namespace Kestro::PDV::Fiscal
