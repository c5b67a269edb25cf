// A master-data load over an earlier one (new product, customer and company
// texts in the back office) and the back-office order it copies into a DAV,
// killed at every crash point it passes, in turn: after the kill the local
// data is the old load whole or the new one whole, and once the program
// started again (it loads at start-up) the order is one DAV with its items,
// marked synchronised in the back office.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "backoffice/import/ModuloImportacao.h"
#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/backoffice/RetaguardaTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"

using namespace Kestro;
using namespace Kestro::PDV::IntegracaoRetaguarda;
using namespace Kestro::Teste;

namespace {

class TMundoCargaCadastros : public IMundoEstrada, public FixtureRetaguarda {
public:
    TMundoCargaCadastros() {
        SetUp();
        Executar(*FRet, QStringLiteral("insert into TBEMPRESA (EMP_IDEMPRESA, EMP_CNPJCPF, EMP_RAZAOSOCIAL, "
                                       "EMP_NOMEFANTASIA, EMP_UF, EMP_CEP, EMP_REGIMETRIBUTARIO, EMP_VENDESEMESTOQUE, "
                                       "EMP_CONFIRMASUPERVISOR) values (1, '12345678000195', 'ANTIGA', 'LOJA', 'SP', "
                                       "'01001000', 'M', 'N', 'S')"));
        Executar(*FRet, QStringLiteral("insert into TB_CLIENTE_RETAGUARDA (CODIGO, SITUACAO, NOME, TPPESSOA, CPFCNPJ) "
                                       "values (5, 'L', 'ANTIGA', 'F', '123')"));
        for (int produto : {101, 102}) {
            Executar(*FRet, QStringLiteral("insert into TB_PRODUTO_RETAGUARDA (CODIGO, DESCRICAO, UNIDADE, "
                                           "TPTRIBUTACAO, IMPOSTO, VLRVENDA) values (%1, 'ANTIGA', 'UN', 'T', 18, 9.9)")
                                .arg(produto));
            InserirProdutoRetaguarda(*FRet, produto);
        }
        Executar(*FRet, QStringLiteral("insert into TB_RTC_CLASSIFICACAO (CCLASSTRIB, CST_IBSCBS, DESCRICAO, IND_NFCE) "
                                       "values ('000001', '000', 'TRIBUTACAO INTEGRAL', '1')"));
        Executar(*FRet, QStringLiteral("insert into TB_RTC_REGRA (CCLASSTRIB, CST_IBSCBS, DT_INI_VIGENCIA, ALIQ_IBSUF, "
                                       "ALIQ_CBS, IND_MONOFASICO, CBS_PENDENTE) values ('000001', '000', "
                                       "'2026-01-01 00:00:00', 0.1, 0.9, 'N', 'N')"));
        Carregar();
        // What the back office changed since, and an order closed there.
        for (const char* sql :
             {"update TBEMPRESA set EMP_RAZAOSOCIAL = 'NOVA'", "update TB_CLIENTE_RETAGUARDA set NOME = 'NOVA'",
              "update TB_PRODUTO_RETAGUARDA set DESCRICAO = 'NOVA'",
              // One statement split over two lines.
              // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
              "insert into TB_PEDIDO values (20, 'F', 'N', null, '2026-12-20 10:00:00', 5, 9, "
              "63.00, '')",
              "insert into TB_PEDIDOITEM values (1, 20, 101, 2, 'UN', 18.00, 0, 'T', 18, 'N')",
              "insert into TB_PEDIDOITEM values (2, 20, 102, 3, 'UN', 9.00, 0, 'T', 18, 'N')"})
            Executar(*FRet, QString::fromLatin1(sql));
        // The embedded local database is held by one process at a time.
        FLocal->Fechar();
    }
    // Another process's world: its local database and back office.
    explicit TMundoCargaCadastros(const QJsonObject& d) {
        FLocalBanco =
            TBancoTeste::Existente(d.value(QStringLiteral("local")).toString(), ModeloEsquema().ConjuntoCaracteres);
        FRetParametros = ServidorFirebirdTeste().Parametros(d.value(QStringLiteral("retaguarda")).toString(),
                                                            ModeloRetaguarda().ConjuntoCaracteres);
        FLocal = std::make_unique<BancoDados::TConexao>(FLocalBanco.Conectar());
        FLocal->Fechar();
        FRet = std::make_unique<BancoDados::TConexao>(FRetParametros);
        FRet->Abrir();
    }
    QJsonObject Descricao() override {
        return {{QStringLiteral("local"), FLocalBanco.Caminho()}, {QStringLiteral("retaguarda"), FRetParametros.Banco}};
    }
    void SoltarMundo() override { FLocal->Fechar(); }
    void TestBody() override {}

    TExecucaoArmada Percorrer(const QString& ponto) override {
        return ExecutarComPontoFalha(
            QStringLiteral("kestro_backoffice_carga_interrompida"),
            {FLocalBanco.Parametros().Banco, FRetParametros.Banco, FRetParametros.Usuario, FRetParametros.Senha},
            ponto);
    }

    // What the kill left, read first; then the program's start-up load.
    void Reiniciar() override {
        FLocal->Abrir();
        if (const QString textos = Textos(); textos != u"ANTIGA" && textos != u"NOVA")
            FMeiaCarga = textos;
        Carregar();
    }

    // The sending timer's rounds do not load: the rows as they stand.
    QString Rodada() override { return Textos() + u'|' + Davs(); }

    // The status panel's "ultima carga" stays failed until a load goes through.
    QString Estado() override {
        return Textos() == u"NOVA" && Davs() == u"1/2/S" ? QString() : QStringLiteral("retaguarda.carga_pendente");
    }

    QStringList Invariantes() override {
        QStringList f;
        if (!FMeiaCarga.isEmpty()) f << QStringLiteral("meia carga depois da morte: ") + FMeiaCarga;
        if (const QString t = Textos(); t != u"NOVA") f << QStringLiteral("cadastros locais: ") + t;
        // DAVs of the order, their items, the order's mark in the back office.
        if (const QString d = Davs(); d != u"1/2/S") f << QStringLiteral("pedido 20 (DAV/itens/sincronizado): ") + d;
        return f;
    }

    // The load taken again: the new master data whole and the order one DAV
    // with its items, marked synchronised.
    QStringList ConferirCarga() {
        QStringList f = FinsErrados();
        if (const QString t = Textos(); t != u"NOVA") f << QStringLiteral("cadastros locais: ") + t;
        if (const QString d = Davs(); d != u"1/2/S") f << QStringLiteral("pedido 20 (DAV/itens/sincronizado): ") + d;
        return f;
    }

    // Against the back office's order: it is marked synchronised only once
    // the terminal holds it, and the DAV it became carries its products,
    // quantities and prices (101 x 2 at 18.00, 102 x 3 at 9.00).
    QStringList FinsErrados() override {
        QStringList f;
        const bool marcado =
            ValorConsulta(*FRet, QStringLiteral("select SINCRONIZADO from TB_PEDIDO where ID_PEDIDO = 20"))
                .ComoTexto() == u"S";
        const int davs = Contagem(*FLocal, QStringLiteral("select count(*) from TB_DAV where ID_DAV = 20"));
        if (marcado && davs == 0) f << QStringLiteral("pedido 20 marcado sincronizado sem o DAV no PDV");
        if (const QString itens = ValorConsulta(*FLocal, QStringLiteral("select list(ID_PRODUTO || 'x' || "
                                                                        "cast(QUANTIDADE as integer) || '@' || "
                                                                        "cast(VL_UNITARIO as numeric(18,2)), ',') "
                                                                        "from (select * from TB_DAV_ITEM where "
                                                                        "ID_DAV = 20 order by ID_PRODUTO)"))
                                      .ComoTexto();
            davs > 0 && itens != u"101x2@18.00,102x3@9.00")
            f << QStringLiteral("DAV 20 com os itens %1").arg(itens);
        return f;
    }

    // The background load as the program runs it (at start-up and from the menu).
    void Carregar() {
        TAmbienteImportacao ambiente;
        ambiente.ChaveSessao = QStringLiteral("K7pdv1");
        TDtmAutomacaoImportar::ImportarEmSegundoPlano(FLocalBanco.Parametros(), FRetParametros, 1, ambiente);
    }

protected:
    bool RetaguardaRemota() const override { return true; }

private:
    // The company's, customer's and products' names, one value when they agree.
    QString Textos() {
        QStringList t{ValorConsulta(*FLocal, QStringLiteral("select RAZAO_SOCIAL from TB_EMPRESA")).ComoTexto(),
                      ValorConsulta(*FLocal, QStringLiteral("select NOME from TB_CLIENTE where ID_CLIENTE = 5"))
                          .ComoTexto()};
        t << ValorConsulta(*FLocal, QStringLiteral("select list(distinct DESCRICAO, '+') from TB_PRODUTO where "
                                                   "ID_PRODUTO in (101, 102)"))
                 .ComoTexto();
        t.removeDuplicates();
        return t.join(u',');
    }
    QString Davs() {
        return QStringLiteral("%1/%2/%3")
            .arg(Contagem(*FLocal, QStringLiteral("select count(*) from TB_DAV where ID_DAV = 20")))
            .arg(Contagem(*FLocal, QStringLiteral("select count(*) from TB_DAV_ITEM where ID_DAV = 20")))
            .arg(ValorConsulta(*FRet, QStringLiteral("select SINCRONIZADO from TB_PEDIDO where ID_PEDIDO = 20"))
                     .ComoTexto());
    }

    QString FMeiaCarga;
};

} // namespace

TEST(EstradaPontosFalha, CargaCadastros) {
    const std::vector<TSaidaEstado<TMundoCargaCadastros>> saidas{
        {QStringLiteral("retaguarda.carga_pendente"), QStringLiteral("Receber dados da retaguarda (menu)"),
         QStringLiteral("nenhuma"), [](TMundoCargaCadastros& m) { m.Carregar(); },
         QStringLiteral("cadastros novos inteiros; o pedido 20 num DAV com seus itens, marcado sincronizado"),
         [](TMundoCargaCadastros& m) { return m.ConferirCarga(); }},
    };
    ExigirSemFalhas(PercorrerEmCadaPonto<TMundoCargaCadastros>(
        QStringLiteral("retaguarda.carga"), [] { return std::make_unique<TMundoCargaCadastros>(); }, saidas, false,
        [](const QJsonObject& d) { return std::make_unique<TMundoCargaCadastros>(d); }));
}
