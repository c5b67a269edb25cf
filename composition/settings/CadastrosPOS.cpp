/*
 * Reads and writes the POS terminal and acquirer tables through one connection that is created on
 * first use and kept by the object. Every operation runs in a transaction of its own and confirms
 * it as the last database step. For a new record the caller first takes an identifier, then passes
 * the filled record to the matching save method with novo set. Acquirer data is checked by a
 * separate function that the save method does not call, so the caller runs it beforehand.
 */
#include "composition/settings/CadastrosPOS.h"

#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"
#include "nfce/document/ValidadorDocumentos.h"

namespace Kestro::PDV::Composicao {

using BancoDados::TTransacao;
using BancoDados::TValor;

namespace {

// Blank text is stored as null and other text without its outer spaces: three spaces become null,
// and 12 with a space on each side becomes 12.
TValor TextoOuNulo(const QString& s) { return s.trimmed().isEmpty() ? TValor() : TValor(s.trimmed()); }

// Callers run this before Confirmar, so an update that matched no row raises without its
// transaction being confirmed.
void ExigirUmaLinha(int64_t linhas, const QString& tabela) {
    if (linhas != 1) throw EInvalidOpException(QStringLiteral("Registro de %1 nao encontrado").arg(tabela));
}

} // namespace

// Fields are tested in order and the first failure decides the message, so a record lacking both
// name and terminal reports only the name.
int CampoInvalidoAdquirente(const TAdquirentePOS& a, QString& mensagem) {
    mensagem.clear();
    const QString cnpj = a.CNPJ.trimmed();
    if (a.Descricao.trimmed().isEmpty())
        mensagem = QStringLiteral("Informe o nome da adquirente.");
    else if (cnpj.size() != 14 || !Fiscal::NFe::ValidarCNPJ(cnpj))
        mensagem = QStringLiteral("Informe um CNPJ valido com 14 digitos.");
    else if (a.IdPOS <= 0)
        mensagem = QStringLiteral("Selecione o terminal POS. Cadastre um terminal se a lista estiver vazia.");
    else
        return 0;
    // The field number is worked out again from the name and from the start of the message. A
    // 13-character CNPJ with a valid name produces the CNPJ text and so returns 2. If that text is
    // reworded, this prefix must change with it, or the CNPJ error would be reported as field 3.
    return a.Descricao.trimmed().isEmpty() ? 1 : mensagem.startsWith(QStringLiteral("Informe um CNPJ")) ? 2 : 3;
}

TCadastroPOS::TCadastroPOS(TFabricaConexaoCentral fabrica) : FFabrica(std::move(fabrica)) {}

TCadastroPOS::~TCadastroPOS() = default;

BancoDados::TConexao& TCadastroPOS::Conexao() {
    if (!FConexao) {
        FConexao.emplace(FFabrica());
        // The factory may hand over a connection that is already open, so Abrir runs only for a
        // closed one.
        if (!FConexao->Aberta()) FConexao->Abrir();
    }
    return *FConexao;
}

// Table and column names are placed into the SQL text because identifiers cannot be bound as
// parameters. They must stay constants of this code, as in the two callers below, and never come
// from user input.
int TCadastroPOS::NovoId(const QString& gerador, const QString& tabela, const QString& coluna) {
    TTransacao tx = Conexao().IniciarTransacao();
    int64_t id = tx.ProximoValorGerador(gerador);
    // Rows loaded with identifiers of their own (the back office, older
    // versions) stay behind the generator: jump past the highest one.
    const int64_t maior =
        tx.ConsultarValor(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(coluna, tabela)).ComoInteiro64();
    // The step is the distance to the first free number. If the generator gives 5 and the highest
    // row is 12, it advances by 8 and yields 13; if both are 7, it advances by 1 and yields 8.
    if (id <= maior) id = tx.ProximoValorGerador(gerador, maior - id + 1);
    tx.Confirmar();
    return int(id);
}

int TCadastroPOS::NovoIdTerminal() {
    return NovoId(QStringLiteral("GEN_POS"), QStringLiteral("TB_POS"), QStringLiteral("ID_POS"));
}

int TCadastroPOS::NovoIdAdquirente() {
    return NovoId(QStringLiteral("GEN_ADQUIRENTE"), QStringLiteral("TB_ADQUIRENTE"), QStringLiteral("ID_ADQUIRENTE"));
}

std::vector<TTerminalPOS> TCadastroPOS::ListarTerminais() {
    std::vector<TTerminalPOS> r;
    TTransacao tx = Conexao().IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    BancoDados::TResultado c = tx.Consultar(
        QStringLiteral("SELECT ID_POS, CNPJ_EMPRESA, DESCRICAO, NUMERO_SERIE FROM TB_POS ORDER BY ID_POS"));
    // Values are read by position and fill the struct in the order its fields are declared. The
    // SELECT list, these indexes and TTerminalPOS must change together.
    while (c.Proximo())
        r.push_back({c.Inteiro(0), c.Texto(1), c.Texto(2), c.Texto(3)});
    tx.Confirmar();
    return r;
}

std::vector<TAdquirentePOS> TCadastroPOS::ListarAdquirentes() {
    std::vector<TAdquirentePOS> r;
    TTransacao tx = Conexao().IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    BancoDados::TResultado c = tx.Consultar(QStringLiteral(
        "SELECT ID_ADQUIRENTE, ID_POS, DESCRICAO, CNPJ, MERCHANTID FROM TB_ADQUIRENTE ORDER BY ID_ADQUIRENTE"));
    while (c.Proximo())
        r.push_back({c.Inteiro(0), c.Nulo(1) ? 0 : c.Inteiro(1), c.Texto(2), c.Texto(3), c.Texto(4)});
    tx.Confirmar();
    return r;
}

void TCadastroPOS::GravarTerminal(const TTerminalPOS& t, bool novo) {
    TTransacao tx = Conexao().IniciarTransacao();
    if (novo)
        tx.Executar(QStringLiteral("INSERT INTO TB_POS (ID_POS, CNPJ_EMPRESA, DESCRICAO, NUMERO_SERIE) "
                                   "VALUES (:ID, :CNPJ, :DESCRICAO, :SERIE)"),
                    {{QStringLiteral("ID"), t.Id},
                     {QStringLiteral("CNPJ"), TextoOuNulo(t.CNPJEmpresa)},
                     {QStringLiteral("DESCRICAO"), TextoOuNulo(t.Descricao)},
                     {QStringLiteral("SERIE"), TextoOuNulo(t.NumeroSerie)}});
    else
        ExigirUmaLinha(tx.Executar(QStringLiteral("UPDATE TB_POS SET DESCRICAO = :DESCRICAO, NUMERO_SERIE = :SERIE "
                                                  "WHERE ID_POS = :ID"),
                                   {{QStringLiteral("ID"), t.Id},
                                    {QStringLiteral("DESCRICAO"), TextoOuNulo(t.Descricao)},
                                    {QStringLiteral("SERIE"), TextoOuNulo(t.NumeroSerie)}}),
                       QStringLiteral("TB_POS"));
    tx.Confirmar();
}

void TCadastroPOS::GravarAdquirente(const TAdquirentePOS& a, bool novo) {
    TTransacao tx = Conexao().IniciarTransacao();
    // Zero or a negative terminal identifier is stored as null, so the row does not point to a
    // terminal number that stands for no choice.
    const TValor pos = a.IdPOS > 0 ? TValor(a.IdPOS) : TValor();
    if (novo)
        tx.Executar(QStringLiteral("INSERT INTO TB_ADQUIRENTE (ID_ADQUIRENTE, ID_POS, DESCRICAO, CNPJ, MERCHANTID) "
                                   "VALUES (:ID, :POS, :DESCRICAO, :CNPJ, :MERCHANT)"),
                    {{QStringLiteral("ID"), a.Id},
                     {QStringLiteral("POS"), pos},
                     {QStringLiteral("DESCRICAO"), TextoOuNulo(a.Descricao)},
                     {QStringLiteral("CNPJ"), TextoOuNulo(a.CNPJ)},
                     {QStringLiteral("MERCHANT"), TextoOuNulo(a.MerchantId)}});
    else
        ExigirUmaLinha(
            tx.Executar(QStringLiteral("UPDATE TB_ADQUIRENTE SET ID_POS = :POS, DESCRICAO = :DESCRICAO, CNPJ = :CNPJ, "
                                       "MERCHANTID = :MERCHANT WHERE ID_ADQUIRENTE = :ID"),
                        {{QStringLiteral("ID"), a.Id},
                         {QStringLiteral("POS"), pos},
                         {QStringLiteral("DESCRICAO"), TextoOuNulo(a.Descricao)},
                         {QStringLiteral("CNPJ"), TextoOuNulo(a.CNPJ)},
                         {QStringLiteral("MERCHANT"), TextoOuNulo(a.MerchantId)}}),
            QStringLiteral("TB_ADQUIRENTE"));
    // Reached only when the insert succeeded or the update matched exactly one row; an exception
    // above skips it.
    tx.Confirmar();
}

// The number of deleted rows is not examined, so removing an identifier that is already gone
// completes quietly, unlike an update, which raises.
void TCadastroPOS::ExcluirTerminal(int id) {
    TTransacao tx = Conexao().IniciarTransacao();
    tx.Executar(QStringLiteral("DELETE FROM TB_POS WHERE ID_POS = :ID"), {{QStringLiteral("ID"), id}});
    tx.Confirmar();
}

// As with terminals, an identifier without a row is not an error, so repeating a deletion does no
// harm.
void TCadastroPOS::ExcluirAdquirente(int id) {
    TTransacao tx = Conexao().IniciarTransacao();
    tx.Executar(QStringLiteral("DELETE FROM TB_ADQUIRENTE WHERE ID_ADQUIRENTE = :ID"), {{QStringLiteral("ID"), id}});
    tx.Confirmar();
}

} // namespace Kestro::PDV::Composicao
