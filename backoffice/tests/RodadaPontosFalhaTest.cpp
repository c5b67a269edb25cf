// A sending round of one coupon (items, instalments, stock) and one cash
// movement killed at every crash point it passes, in turn (the revision
// reserved, the back office committed before the local confirmation, inside
// the cash movement): the next rounds write no second coupon, receivable,
// stock or cash row, and confirm both locally.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QThread>

#include "backoffice/ModuloEnvio.h"
#include "foundation/database/Transacao.h"
#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/backoffice/RetaguardaTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"

using namespace Kestro;
using namespace Kestro::PDV::IntegracaoRetaguarda;
using namespace Kestro::Teste;

namespace {

class TMundoRodadaRetaguarda : public IMundoEstrada {
public:
    TMundoRodadaRetaguarda()
        : FLocalBanco(TBancoTeste::Novo(ModeloEsquema())), FRetParametros(NovoBancoRemoto(ModeloRetaguarda())),
          FLocal(std::make_unique<BancoDados::TConexao>(FLocalBanco.Conectar())),
          FRet(std::make_unique<BancoDados::TConexao>(FRetParametros)) {
        FRet->Abrir();
        InserirProdutoRetaguarda(*FRet, 1, 11);
        GarantirIdentidadeInstalacao(*FLocal);
        const QDateTime emissao(QDate(2026, 3, 10), QTime(10, 0, 0));
        TCupomTeste c;
        c.Emissao = emissao;
        c.Cliente = 9;
        c.Itens = {TItemCupomTeste{1, "2", "5", false, "T", "18", 11}, TItemCupomTeste{1, "1", "5"}};
        c.Finalizadoras = {{1, "15", "0"}};
        c.Parcelas = {{emissao.date().addMonths(1), "7.5"}, {emissao.date().addMonths(2), "7.5"}};
        InserirCupomLocal(*FLocal, c);
        BancoDados::TTransacao tx = FLocal->IniciarTransacao();
        tx.Executar(QStringLiteral("insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, TIPO, ID_FINALIZADORA, VALOR) "
                                   "values (1, :Q, 'SG', 1, 40)"),
                    {{QStringLiteral("Q"), emissao.addSecs(3600)}});
        tx.Confirmar();
        // The embedded local database is held by one process at a time.
        FLocal->Fechar();
    }
    // Another process's world: its local database and back office.
    explicit TMundoRodadaRetaguarda(const QJsonObject& d)
        : FLocalBanco(
              TBancoTeste::Existente(d.value(QStringLiteral("local")).toString(), ModeloEsquema().ConjuntoCaracteres)),
          FRetParametros(ServidorFirebirdTeste().Parametros(d.value(QStringLiteral("retaguarda")).toString(),
                                                            ModeloRetaguarda().ConjuntoCaracteres)),
          FLocal(std::make_unique<BancoDados::TConexao>(FLocalBanco.Conectar())),
          FRet(std::make_unique<BancoDados::TConexao>(FRetParametros)) {
        FRet->Abrir();
        FLocal->Fechar();
    }
    QJsonObject Descricao() override {
        return {{QStringLiteral("local"), FLocalBanco.Caminho()}, {QStringLiteral("retaguarda"), FRetParametros.Banco}};
    }
    void SoltarMundo() override { FLocal->Fechar(); }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        return ExecutarComPontoFalha(
            QStringLiteral("kestro_backoffice_rodada_interrompida"),
            {FLocalBanco.Parametros().Banco, FRetParametros.Banco, FRetParametros.Usuario, FRetParametros.Senha},
            ponto);
    }

    void Reiniciar() override { FLocal->Abrir(); }

    // One round of the program's sending timer.
    QString Rodada() override {
        TAmbienteEnvio ambiente;
        ambiente.NumeroTerminal = [] { return 1; };
        ambiente.RegistrarLog = [](const QString&) {};
        const bool enviado = TDtmEnviarDadosIntegracao::SincronizarRetaguarda(
            [this](BancoDados::TParametrosConexao& p, bool remoto) {
                p = remoto ? FRetParametros : FLocalBanco.Parametros();
            },
            ambiente);
        QStringList contagens;
        for (int n : Retaguarda()) contagens << QString::number(n);
        return contagens.join(u',') + u'|' + QString::number(Confirmados()) + u'|' + QString::number(enviado);
    }

    // A coupon or movement left unsent is shown on the back-office status panel.
    QString Estado() override { return Confirmados() == 2 ? QString() : QStringLiteral("retaguarda.pendente"); }

    // The server undoes a killed attachment's work once it sees the
    // connection gone; until then its rows stay locked and rounds fail.
    void AguardarERepetir() {
        for (int i = 0; i < 50 && Confirmados() < 2; ++i) {
            QThread::msleep(100);
            (void)Rodada();
        }
    }

    // The resend taken: the coupon and the cash movement in the back office
    // once each, with the local values, and both confirmed locally.
    QStringList ConferirReenvio() {
        QStringList f = FinsErrados();
        if (Confirmados() != 2) f << QStringLiteral("%1 de 2 confirmados localmente").arg(Confirmados());
        if (Ret("select count(*) from TBCUPOMFISCAL") != 1 || Ret("select count(*) from TBCAIXAPDV") != 1)
            f << QStringLiteral("cupom ou movimento de caixa ausente ou dobrado na retaguarda");
        return f;
    }

    // Against the back office's rows: what the terminal marks sent is there,
    // and what is there carries the terminal's values (the items, the
    // instalments, the cash movement), never doubled.
    QStringList FinsErrados() override {
        QStringList f;
        if (Local("select count(*) from TB_CUPOM where ENVIADO = 'S'") > Ret("select count(*) from TBCUPOMFISCAL"))
            f << QStringLiteral("cupom marcado enviado sem estar na retaguarda");
        if (Local("select count(*) from TB_CAIXA where SINCRONIZADO = 'S'") > Ret("select count(*) from TBCAIXAPDV"))
            f << QStringLiteral("movimento de caixa marcado enviado sem estar na retaguarda");
        for (const auto& [remoto, local] :
             {std::pair{"select sum(CFI_VLRTOTAL) from TBCUPOMFISCALITEM", "select sum(VL_TOTAL) from TB_CUPOM_ITEM"},
              std::pair{"select sum(REC_VALOR) from TBCONTAR", "select sum(VL_PARCELA) from TB_CUPOM_PARCELA"},
              std::pair{"select sum(CXP_VALOR) from TBCAIXAPDV", "select sum(VALOR) from TB_CAIXA"}})
            if (const QString v = Soma(*FRet, remoto), esperado = Soma(*FLocal, local); !v.isEmpty() && v != esperado)
                f << QStringLiteral("%1 na retaguarda: %2, no PDV %3").arg(QString::fromLatin1(remoto), v, esperado);
        return f;
    }

    QStringList Invariantes() override {
        QStringList f;
        if (Retaguarda() != QList<int>({1, 2, 2, 2, 2, 1, 1})) {
            QStringList c;
            for (int n : Retaguarda()) c << QString::number(n);
            f << QStringLiteral("linhas na retaguarda (cupom, itens, receber, estoque, saidas, caixa, recibo): ") +
                     c.join(u',');
        }
        if (Confirmados() != 2) f << QStringLiteral("%1 de 2 confirmados localmente").arg(Confirmados());
        return f;
    }

private:
    int Ret(const char* sql) { return Contagem(*FRet, QString::fromLatin1(sql)); }
    // A sum as a plain number ("15", "7.5"); empty without rows.
    static QString Soma(BancoDados::TConexao& c, const char* sql) {
        const BancoDados::TValor v = ValorConsulta(c, QString::fromLatin1(sql));
        return v.Nulo() ? QString() : QString::number(v.ComoTexto().toDouble());
    }
    int Local(const char* sql) { return Contagem(*FLocal, QString::fromLatin1(sql)); }
    QList<int> Retaguarda() {
        return {Ret("select count(*) from TBCUPOMFISCAL"),     Ret("select count(*) from TBCUPOMFISCALITEM"),
                Ret("select count(*) from TBCONTAR"),          Ret("select count(*) from TBESTOQUE"),
                Ret("select QT_SAIDAS from TB_PRODUTO_GRADE"), Ret("select count(*) from TBCAIXAPDV"),
                Ret("select count(*) from TB_PDV_CAIXA_RECIBO")};
    }
    int Confirmados() {
        return Local("select count(*) from TB_CUPOM where REVISAO_RETAGUARDA_OK = 1 and ENVIADO = 'S'") +
               Local("select count(*) from TB_CAIXA where SINCRONIZADO = 'S'");
    }

    TBancoTeste FLocalBanco;
    BancoDados::TParametrosConexao FRetParametros;
    std::unique_ptr<BancoDados::TConexao> FLocal, FRet;
};

} // namespace

TEST(EstradaPontosFalha, RodadaRetaguarda) {
    const std::vector<TSaidaEstado<TMundoRodadaRetaguarda>> saidas{
        {QStringLiteral("retaguarda.pendente"), QStringLiteral("Enviar dados a retaguarda outra vez (menu)"),
         QStringLiteral("nenhuma"), [](TMundoRodadaRetaguarda& m) { m.AguardarERepetir(); },
         QStringLiteral("cupom e movimento de caixa na retaguarda uma vez, com os valores da venda, confirmados"),
         [](TMundoRodadaRetaguarda& m) { return m.ConferirReenvio(); }},
    };
    ExigirSemFalhas(PercorrerEmCadaPonto<TMundoRodadaRetaguarda>(
        QStringLiteral("retaguarda.rodada"), [] { return std::make_unique<TMundoRodadaRetaguarda>(); }, saidas, true,
        [](const QJsonObject& d) { return std::make_unique<TMundoRodadaRetaguarda>(d); }));
}
