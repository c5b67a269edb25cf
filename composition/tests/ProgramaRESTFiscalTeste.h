#pragma once
// The program of a fiscal terminal with its local REST service: the
// demonstration shop's terminal switched to NFC-e, both NF-e components at
// the SEFAZ simulator, the receipts printed to the shop's file, the day
// opened over the API by operator 1.
#include <QDir>
#include <QJsonArray>

#include "composition/ModuloPDV.h"
#include "composition/tests/ProgramaRESTTeste.h"
#include "foundation/startup/DtmConexao.h"
#include "printing/ConfiguracaoImpressora.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/ConfiguracaoDANFE.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/printing/PerifericoTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::Teste {

struct TProgramaRESTFiscal : TProgramaREST {
    TSimuladorSefaz Sefaz;
    PDV::Impressao::Teste::TImpressoraTcpTeste Impressora;

    TProgramaRESTFiscal() {
        Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set APP_TIPO = 'NFCE' where ID_CONFIGURACAO = 1"));
        Sql(QStringLiteral("update TB_EMPRESA set CRT = 3 where ID_EMPRESA = 1"));
        TBancoFiscalTeste(T.Banco.Parametros()).SemearNumeracao(0);
        const QString base = Sefaz.Url().left(Sefaz.Url().lastIndexOf(u'/') + 1);
        ConfigurarNFe = [base](PDV::Composicao::TDtmPDV& pdv) {
            ConfigurarComponenteNFCeTeste(pdv.KacNFe(), base, 3000, PDV::Fiscal::NFe::tzSistema, PastaSchemas());
            ConfigurarComponenteNFCeTeste(pdv.KacNFeFila(), base, 3000, PDV::Fiscal::NFe::tzSistema, PastaSchemas());
            return true;
        };
    }

    // The DANFE in printer tags on that port ("TCP:127.0.0.1:<n>").
    void ImprimirEm(const QString& porta) {
        PDV::Composicao::TDtmPDV& pdv = *Modulos().PDV;
        pdv.PosPrinter()->SetModelo(PDV::Impressao::ppEscPosEpson);
        pdv.PosPrinter()->SetPorta(porta);
        PDV::Impressao::TConfiguracaoDANFE danfe;
        danfe.Impressora = QString::fromUtf8(PDV::Impressao::ImpressoraEscPosDireta);
        pdv.ConfigurarDANFE(danfe);
    }

    // Started with operator 1 identified and the day opened.
    bool IniciarComDia() {
        if (!Iniciar()) return false;
        Modulos().Conexao->Operador()->SetCodigo(1);
        ImprimirEm(Impressora.Porta());
        return Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":0})").Status == 200;
    }
};

// A sale of the integrating system: `itens` items of 8.46 paid in cash (finalizadora 1).
inline QByteArray CorpoVendaFiscal(const QString& idvenda, int itens = 1) {
    QJsonArray lista;
    for (int i = 1; i <= itens; ++i)
        lista << QJsonObject{{QStringLiteral("referencia"), QStringLiteral("REF-FISCAL-%1").arg(i)},
                             {QStringLiteral("descricao"), QStringLiteral("PRODUTO FISCAL %1").arg(i)},
                             {QStringLiteral("unidade"), QStringLiteral("UN")},
                             {QStringLiteral("vl_unitario"), 8.46},
                             {QStringLiteral("vendaquantidade"), 1},
                             {QStringLiteral("ncm"), QStringLiteral("22021000")},
                             {QStringLiteral("aliquota_tipo"), QStringLiteral("T")},
                             {QStringLiteral("aliquota_valor"), 18},
                             {QStringLiteral("origem"), 0},
                             {QStringLiteral("cst"), QStringLiteral("00")},
                             {QStringLiteral("pis_cst"), QStringLiteral("01")},
                             {QStringLiteral("cofins_cst"), QStringLiteral("01")},
                             {QStringLiteral("cfop"), QStringLiteral("5102")}};
    const QJsonObject pagamento{{QStringLiteral("id_finalizadora"), 1}, {QStringLiteral("valorpago"), 8.46 * itens}};
    return QJsonDocument(QJsonObject{{QStringLiteral("idvenda"), idvenda},
                                     {QStringLiteral("itens"), lista},
                                     {QStringLiteral("pagamentos"), QJsonArray{pagamento}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace Kestro::Teste
