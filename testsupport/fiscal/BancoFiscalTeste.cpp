/*
 * Prepares and inspects fiscal rows for tests through a connection that opens on first use. Sql
 * commits every statement by itself and Valor reads in a fresh transaction, so the fixture and the
 * stores under test, each on its own connection, see one another's committed work. VendaConcluida
 * is the exception, writing several rows in a single transaction. The identifiers it returns are
 * what the lease and due-time helpers take to pick a queue row.
 */
#include "testsupport/fiscal/BancoFiscalTeste.h"

#include <QDateTime>
#include <QUuid>

#include "nfce/corrections/CertificadosTerminal.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"

namespace Kestro::Teste {

using namespace BancoDados;

// Uses a temporary connection, closed at the end of the statement, so the fixture's own one stays
// unopened until the first Sql or Valor.
TBancoFiscalTeste::TBancoFiscalTeste(TParametrosConexao parametros) : FParametros(std::move(parametros)) {
    // The shop's test certificate is the one this terminal has loaded.
    RegistrarCertificadoTerminal(*NovaConexao(), CertificadosTeste().EmpresaPfx);
}

// The library, file and password must be set before CarregarCertificado, and the certificate data
// is read only after it.
void RegistrarCertificadoTerminal(TConexao& conexao, const QString& pfx) {
    PDV::Fiscal::TDFeSSL ssl;
    ssl.SetSSLCryptLib(PDV::Fiscal::TSSLCryptLib::cryOpenSSL);
    ssl.SetArquivoPFX(pfx);
    ssl.SetSenha(CertificadosTeste().Senha);
    ssl.CarregarCertificado();
    PDV::Fiscal::Correcoes::RegistrarCertificadoTerminal(conexao, ssl.DadosCertificado());
}

std::shared_ptr<TConexao> TBancoFiscalTeste::NovaConexao() const {
    auto c = std::make_shared<TConexao>(FParametros);
    c->Abrir();
    return c;
}

// Fechar leaves the pointer null, which makes the next call open a new connection with the same
// parameters.
TConexao& TBancoFiscalTeste::Conexao() {
    if (!FConexao) {
        FConexao = std::make_unique<TConexao>(FParametros);
        FConexao->Abrir();
    }
    return *FConexao;
}

// The commit makes the change visible to other connections before the call returns; without it a
// store would keep seeing the old row.
void TBancoFiscalTeste::Sql(const QString& sql, TListaParametros parametros) {
    TTransacao tx = Conexao().IniciarTransacao();
    tx.Executar(sql, parametros);
    tx.Confirmar();
}

// A new transaction for each read sees what other connections have committed so far. Nothing was
// changed, so it ends with a rollback.
TValor TBancoFiscalTeste::Valor(const QString& sql, TListaParametros parametros) {
    TTransacao tx = Conexao().IniciarTransacao(TOpcoesTransacao::Leitura());
    TValor v = tx.ConsultarValor(sql, parametros);
    tx.Desfazer();
    return v;
}

// Table and filter are joined into the statement as text, so the filter comes without "where" and
// its values go in as parameters: TB_CUPOM with "ECF = :E" becomes "select count(*) from TB_CUPOM
// where ECF = :E".
int TBancoFiscalTeste::Contar(const QString& tabela, const QString& filtro, TListaParametros parametros) {
    return Valor(QStringLiteral("select count(*) from ") + tabela +
                     (filtro.isEmpty() ? QString() : QStringLiteral(" where ") + filtro),
                 parametros)
        .ComoInteiro();
}

// The sale, its optional coupon and the queue row are committed together, so a worker on another
// connection cannot find a sale that still lacks its queue row.
TVendaFiscalTeste TBancoFiscalTeste::VendaConcluida(const TOpcoesVendaFiscal& o) {
    const auto guid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
    TVendaFiscalTeste v{guid(), guid()};
    const QString historico =
        o.Integracao ? QStringLiteral(R"({"versao":2,"integracao":"PEDIDO-1"})") : QStringLiteral(R"({"versao":2})");
    // Taken once and reused: the coupon's DT_EMISSAO and the sale's LEGADO_EMISSAO must be equal
    // for the link to match, and a second clock reading could differ.
    const QDateTime emissao = QDateTime::currentDateTime();
    TTransacao tx = Conexao().IniciarTransacao();
    tx.Executar(QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, CRIADA_EM, "
                               "DADOS_HISTORICOS, REVISAO, TOTAL, CONCLUIDA_EM) values (:ID, :K, :T, :O, 'CONCLUIDA', "
                               ":C, :H, :R, 10, :C)"),
                {{"ID", v.Venda},
                 {"K", QStringLiteral("AB-") + v.Venda},
                 {"T", o.Terminal},
                 {"O", o.Operador},
                 {"C", emissao},
                 {"H", historico},
                 {"R", o.Revisao}});
    if (o.Cupom) {
        tx.Executar(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, ENVIADO, SINCRONIZADO) "
                                   "values (:E, :D, 'F', 'S', 'S')"),
                    {{"E", o.Terminal}, {"D", emissao}});
        tx.Executar(QStringLiteral("update TB_PDV_VENDA set LEGADO_ECF = :E, LEGADO_EMISSAO = :D where ID = :ID"),
                    {{"E", o.Terminal}, {"D", emissao}, {"ID", v.Venda}});
    }
    // Only the two identifiers are given; the remaining columns take whatever the table defines
    // for a new row.
    tx.Executar(QStringLiteral("insert into TB_PDV_FISCAL_PENDENCIA (ID, ID_VENDA) values (:ID, :V)"),
                {{"ID", v.Pendencia}, {"V", v.Venda}});
    tx.Confirmar();
    return v;
}

// The matching clause keeps one row per company, environment and series, so calling again
// overwrites the counter, even with a lower number.
void TBancoFiscalTeste::SemearNumeracao(int ultimo) {
    Sql(QStringLiteral("update or insert into TB_PDV_FISCAL_NUMERACAO (CNPJ, AMBIENTE, SERIE, ULTIMO_NUMERO) "
                       "values (:C, :A, :S, :U) matching (CNPJ, AMBIENTE, SERIE)"),
        {{"C", CNPJFiscalTeste}, {"A", AmbienteFiscalTeste}, {"S", SerieFiscalTeste}, {"U", ultimo}});
}

// The server's own clock sets the time, so a difference from the test's clock cannot leave the
// lease still valid.
void TBancoFiscalTeste::ExpirarReserva(const QString& pendencia) {
    Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set RESERVADA_ATE = dateadd(-1 second to current_timestamp) "
                       "where ID = :P"),
        {{"P", pendencia}});
}

void TBancoFiscalTeste::TornarDevida(const QString& pendencia) {
    Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = dateadd(-1 second to current_timestamp) "
                       "where ID = :P"),
        {{"P", pendencia}});
}

int TBancoFiscalTeste::SegundosAteProximaExecucao(const QString& pendencia) {
    // Rounded to the nearest second: the release and this read are a few
    // milliseconds apart.
    const int64_t ms = Valor(QStringLiteral("select datediff(millisecond from current_timestamp to PROXIMA_EXECUCAO) "
                                            "from TB_PDV_FISCAL_PENDENCIA where ID = :P"),
                             {{"P", pendencia}})
                           .ComoInteiro64();
    // With 29996 ms left, 30496 / 1000 gives 30; plain division would give 29.
    return int((ms + 500) / 1000);
}

// Each statement commits separately, with the document first, then the order that names it, then
// the event that names the order.
void TBancoFiscalTeste::MarcarEventoHistorico(int terminal, const QString& emissaoExata) {
    const QString documento = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString pedido = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The inner cast makes the parameter plain text and the database converts it. The fourth
    // decimal of the seconds survives, which a QDateTime, holding milliseconds, would lose.
    Sql(QStringLiteral("insert into TB_PDV_DOCUMENTO_HIST (ID, TERMINAL, EMISSAO_ORIGINAL) values (:D, :T, "
                       "cast(cast(:E as varchar(30)) as timestamp))"),
        {{"D", documento}, {"T", terminal}, {"E", emissaoExata}});
    Sql(QStringLiteral("insert into TB_PDV_CANCEL_HIST (ID, ID_DOCUMENTO, TERMINAL) values (:P, :D, :T)"),
        {{"P", pedido}, {"D", documento}, {"T", terminal}});
    Sql(QStringLiteral("insert into TB_PDV_CANCEL_HIST_EVT (ID_PEDIDO, PEDIDO_HASH, ID_CONSULTA, CONSULTA_HASH, "
                       "PROTOCOLO_AUTORIZACAO, DATA_EVENTO, EVENTO_HASH) values (:P, 'h', 'c', 'h', 'p', "
                       "current_timestamp, 'h')"),
        {{"P", pedido}});
}

Kestro::PDV::Fiscal::TNovoDocumentoFiscal NovoDocumentoTeste(int revisao, int tipoEmissao) {
    Kestro::PDV::Fiscal::TNovoDocumentoFiscal n;
    n.CNPJ = CNPJFiscalTeste;
    n.Ambiente = AmbienteFiscalTeste;
    n.Serie = SerieFiscalTeste;
    n.TipoEmissao = tipoEmissao;
    n.RevisaoVenda = revisao;
    n.Emissao = QDateTime::currentDateTime();
    n.DadosMontagem = QStringLiteral(R"({"versao":1,"venda":"{}"})");
    // Only this type carries contingency data. The start is derived from the emission already set
    // above, 60 seconds earlier, so it always precedes it; for other types both fields keep their
    // defaults.
    if (tipoEmissao == 9) {
        n.InicioContingencia = n.Emissao.addSecs(-60);
        n.Justificativa = QStringLiteral("Problemas tecnicos de comunicacao com a SEFAZ: teste");
    }
    return n;
}

} // namespace Kestro::Teste
