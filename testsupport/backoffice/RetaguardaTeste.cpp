#include "testsupport/backoffice/RetaguardaTeste.h"

#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"

namespace Kestro::Teste {

TModeloBanco ModeloRetaguarda() {
    return ModeloDeScripts(QStringLiteral("retaguarda"), PastaFontes() + QStringLiteral("/testsupport/backoffice/SCRIPTS"));
}

void InserirPreVenda(BancoDados::TConexao& c, int id, int cliente, const QString& situacao) {
    BancoDados::TTransacao tx = c.IniciarTransacao();
    tx.Executar(QStringLiteral("insert into TBPREVENDA (PRV_IDPREVENDA, PRV_SITUACAO, PRV_DTCADASTRO, PRV_IDCLIENTE)"
                               " values (:ID, :S, current_timestamp, :C)"),
                {{QStringLiteral("ID"), id}, {QStringLiteral("S"), situacao},
                 {QStringLiteral("C"), cliente > 0 ? BancoDados::TValor(cliente) : BancoDados::TValor()}});
    tx.Confirmar();
}

void InserirItemPreVenda(BancoDados::TConexao& c, int preVenda, int item, int produto, const QString& quantidade,
                         const QString& unitario, const QString& situacao) {
    BancoDados::TTransacao tx = c.IniciarTransacao();
    tx.Executar(QStringLiteral("insert into TBPREVENDAITEM (PRVI_IDPREVENDAITEM, PRVI_IDPREVENDA, PRVI_IDPRODUTO,"
                               " PRVI_QUANTIDADE, PRVI_VLRUNITARIO, PRVI_VLRDESCONTO, PRVI_SITUACAO)"
                               " values (:I, :P, :PR, :Q, :U, 0, :S)"),
                {{QStringLiteral("I"), item},
                 {QStringLiteral("P"), preVenda},
                 {QStringLiteral("PR"), produto},
                 {QStringLiteral("Q"), Currency::Parse(quantidade)},
                 {QStringLiteral("U"), Currency::Parse(unitario)},
                 {QStringLiteral("S"), situacao}});
    tx.Confirmar();
}

QString SituacaoPreVenda(BancoDados::TConexao& c, int id) {
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    const QString s = tx.ConsultarValor(QStringLiteral("select PRV_SITUACAO from TBPREVENDA where PRV_IDPREVENDA = :ID"),
                                        {{QStringLiteral("ID"), id}})
                          .ComoTexto()
                          .trimmed();
    tx.Confirmar();
    return s;
}

void FixtureRetaguarda::SetUp() {
    FLocalBanco = TBancoTeste::Novo(ModeloEsquema());
    if (RetaguardaRemota()) {
        FRetParametros = NovoBancoRemoto(ModeloRetaguarda());
    } else {
        FRetBanco = TBancoTeste::Novo(ModeloRetaguarda());
        FRetParametros = FRetBanco.Parametros();
    }
    FLocal = std::make_unique<BancoDados::TConexao>(FLocalBanco.Conectar());
    FRet = std::make_unique<BancoDados::TConexao>(FRetParametros);
    FRet->Abrir();
}

} // namespace Kestro::Teste
